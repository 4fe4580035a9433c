#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QListWidget;
class QTextBlock;
class QTextBrowser;
class QUrl;

// The studio's help window: the user guide, with its sections listed beside it. A section
// chosen in the list comes to the top of the text. Links to the outside open in the system's
// browser; the window itself never leaves the guide.
class CHelpWindow : public QWidget
{
    Q_OBJECT

public:
    // `markdown` is what to show; the studio gives it its user guide.
    explicit CHelpWindow(const QString &markdown, QWidget *parent = nullptr);

    QTextBrowser *browser() const { return text; }
    QListWidget *contents() const { return sections; }

    // Brings the section titled `title` to the top of the text; false when there is none.
    bool showSection(const QString &title);

    // A heading's place as a link names it: "Recording from a webcam" gives
    // "recording-from-a-webcam".
    static QString headingSlug(const QString &heading);

private:
    void openLink(const QUrl &link);
    // Brings the first block `wanted` takes to the top of the text.
    bool showHeading(const std::function<bool(const QTextBlock &)> &wanted);

    QListWidget *sections = nullptr;
    QTextBrowser *text = nullptr;
};
