#include "chelpwindow.h"

#include "userguide.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QListWidget>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>

namespace {

// Only these leave the window, for the system to open; a link to a file of the source
// tree, or to anything else, would only lead out of the guide.
bool opensOutside(const QUrl &link)
{
    const QString scheme = link.scheme();
    return scheme == QLatin1String("https") || scheme == QLatin1String("http") ||
           scheme == QLatin1String("mailto");
}

} // namespace

CHelpWindow::CHelpWindow(const QString &markdown, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Orvantis User Guide"));

    sections = new QListWidget(this);
    sections->setObjectName(QStringLiteral("helpContents"));
    sections->addItems(guideSectionTitles(markdown));

    text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("helpText"));
    // Links are followed here, not by the browser, which would load them into itself.
    text->setOpenLinks(false);
    text->setMarkdown(markdown);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(sections);
    splitter->addWidget(text);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 640});
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter);
    resize(880, 620);

    // Reading starts at the top of the text, with the keys scrolling it.
    text->setFocus();

    connect(text, &QTextBrowser::anchorClicked, this, &CHelpWindow::openLink);
    connect(sections, &QListWidget::currentTextChanged, this, &CHelpWindow::showSection);
}

bool CHelpWindow::showSection(const QString &title)
{
    return showHeading([&](const QTextBlock &block) {
        return block.blockFormat().headingLevel() == 2 && block.text().trimmed() == title;
    });
}

bool CHelpWindow::showHeading(const std::function<bool(const QTextBlock &)> &wanted)
{
    QTextDocument *document = text->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!wanted(block))
            continue;
        text->setTextCursor(QTextCursor(block));
        const qreal top = document->documentLayout()->blockBoundingRect(block).top();
        text->verticalScrollBar()->setValue(int(top));
        return true;
    }
    return false;
}

QString CHelpWindow::headingSlug(const QString &heading)
{
    // As web pages name a heading's place: "Recording from a webcam" is
    // "#recording-from-a-webcam".
    QString slug;
    for (const QChar c : heading.trimmed().toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            slug += c;
        else if (c == QLatin1Char(' '))
            slug += QLatin1Char('-');
    }
    return slug;
}

void CHelpWindow::openLink(const QUrl &link)
{
    if (opensOutside(link)) {
        QDesktopServices::openUrl(link);
        return;
    }
    if (!link.isRelative() || !link.path().isEmpty() || !link.hasFragment())
        return;
    const QString place = link.fragment();
    const bool found = showHeading([&](const QTextBlock &block) {
        return block.blockFormat().headingLevel() > 0 && headingSlug(block.text()) == place;
    });
    if (!found)
        text->scrollToAnchor(place);
}
