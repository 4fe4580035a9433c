#pragma once

#include <QStringList>
#include <QWidget>

// What the upload dialogs have in common: the files to upload, the dark look, and a life that
// outlasts a close while one of their requests still waits in a local event loop.
class CShareWidget : public QWidget
{
    Q_OBJECT

public:
    // The files to upload, set by the main window before the dialog is shown.
    void setUploadFiles(const QStringList &files) { uploadFiles = files; }
    QStringList uploadList() const { return uploadFiles; }
    // A request of the dialog waits for its reply in a local event loop: destroying the
    // dialog now would pull the loop's ground away.
    bool isWaiting() const { return busy > 0; }
    // Goes now, or, while a request still waits, out of sight and once its wait has ended.
    void dispose();

protected:
    explicit CShareWidget(QWidget *parent = nullptr);
    // Gives the dialog the object name "this" and the dark style of the sharing dialogs.
    void applyDarkStyle();

    // Counts the dialog as waiting while it lives.
    class BusyScope
    {
    public:
        explicit BusyScope(CShareWidget *widget);
        ~BusyScope();
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;

    private:
        CShareWidget *widget;
    };

    QStringList uploadFiles;

private:
    int busy = 0;
    bool disposing = false;
};

// The dark style sheet of the sharing dialogs, for a top-level widget of class `className`
// named "this".
QString shareDialogStyle(const QString &className);
