#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>
#include <csignal>

// Gives the test a HOME of its own, so nothing touches the real user's data; the data root
// then is HOME/.local/share. Restores the environment when it goes.
class TestHome
{
public:
    TestHome()
        : oldHome(qgetenv("HOME")), oldData(qgetenv("XDG_DATA_HOME")), oldConfig(qgetenv("XDG_CONFIG_HOME"))
    {
        QVERIFY(dir.isValid());
        qputenv("HOME", dir.path().toLocal8Bit());
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("XDG_CONFIG_HOME");
    }
    ~TestHome()
    {
        restore("HOME", oldHome);
        restore("XDG_DATA_HOME", oldData);
        restore("XDG_CONFIG_HOME", oldConfig);
    }
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    QString path() const { return dir.path(); }
    QString data() const { return dir.path() + QStringLiteral("/.local/share/Orvantis"); }

private:
    static void restore(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QTemporaryDir dir;
    QByteArray oldHome, oldData, oldConfig;
};

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The commands a recording stand-in player was sent, without the clock's questions about
// where the video is (one a second while it plays).
inline QByteArray slaveCommands(const QString &inputFile)
{
    QByteArray commands = readAll(inputFile);
    commands.replace("pausing_keep_force get_time_pos\n", "");
    return commands;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Whether the process `pid` has ended: gone, or a zombie nobody reaped (a container's first
// process may never reap the orphans it inherits).
inline bool processEnded(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype afterName = text.lastIndexOf(')');
    return afterName < 0 || text.mid(afterName + 2, 1) == "Z";
}

// Answers every message box that opens while it lives, and remembers what they said.
// `answer` picks the button; NoButton takes the box's default (OK, or Yes).
class ModalWatcher : public QObject
{
public:
    explicit ModalWatcher(QMessageBox::StandardButton answer = QMessageBox::NoButton)
        : answer(answer)
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            titles << box->windowTitle();
            texts << box->text();
            details << box->detailedText();
            QAbstractButton *button = this->answer == QMessageBox::NoButton ? nullptr : box->button(this->answer);
            if (!button)
                button = box->defaultButton() ? box->defaultButton() : box->buttons().value(0);
            if (button)
                button->click();
        });
        timer.start(20);
    }

    QStringList texts;
    QStringList titles;
    QStringList details;

private:
    QMessageBox::StandardButton answer;
    QTimer timer;
};

// The child of `widget` named `name`; ends the test program when there is none, since every
// step after it would fail for that one reason.
template <typename T> T *childControl(QWidget *widget, const char *name)
{
    auto *child = widget->findChild<T *>(QLatin1String(name));
    if (!child)
        qFatal("no control %s", name);
    return child;
}

// Runs a tool to its end; returns its merged output, or a null array when it failed.
inline QByteArray runTool(const QString &program, const QStringList &arguments, int timeoutMs = 120000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    const QByteArray output = process.readAll();
    return output.isNull() ? QByteArray("") : output;
}

// A test clip made by ffmpeg: a moving test pattern (or the lavfi source `pattern`, such as
// a plain "color=c=0x6080c0") with a tone, `seconds` long.
inline bool makeTestClip(const QString &path, double seconds, const QSize &size = QSize(320, 240),
                         const QStringList &codecOptions = {QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                                                            QStringLiteral("-q:v"), QStringLiteral("2"),
                                                            QStringLiteral("-c:a"), QStringLiteral("mp2")},
                         const QString &pattern = QStringLiteral("testsrc"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString duration = QString::number(seconds);
    QStringList arguments{
        QStringLiteral("-v"),
        QStringLiteral("error"),
        QStringLiteral("-y"),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        pattern + (pattern.contains(QLatin1Char('=')) ? QStringLiteral(":") : QStringLiteral("=")) +
            QStringLiteral("size=%1x%2:rate=25").arg(size.width()).arg(size.height()),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:sample_rate=44100"),
        QStringLiteral("-t"),
        duration};
    arguments << codecOptions << path;
    return !runTool(QStringLiteral("ffmpeg"), arguments).isNull() && QFileInfo(path).size() > 0;
}

// A video as a phone or camera leaves it, `seconds` long: a busy picture (so that an encoder
// needs the bit rate it is given) at 30 frames a second with BT.709 colour tags. An .mp4 gets
// H.264 at 500 kbit/s, two AAC sound tracks, a subtitle track and two chapters; an .avi MPEG-4
// Visual (Xvid's kind) at a fixed quantiser, as cameras write it, and MP3 sound.
inline bool makeRichClip(const QString &path, double seconds = 3)
{
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    const QString subtitles = folder + QStringLiteral("/rich-subtitles.srt");
    const QString chapters = folder + QStringLiteral("/rich-chapters.txt");
    QFile srt(subtitles);
    if (!srt.open(QIODevice::WriteOnly) ||
        srt.write("1\n00:00:00,000 --> 00:00:01,000\nfirst\n\n2\n00:00:01,500 --> 00:00:02,500\nsecond\n") <
            0)
        return false;
    srt.close();
    QFile meta(chapters);
    if (!meta.open(QIODevice::WriteOnly) ||
        meta.write(";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1500\ntitle=One\n"
                   "[CHAPTER]\nTIMEBASE=1/1000\nSTART=1500\nEND=3000\ntitle=Two\n") < 0)
        return false;
    meta.close();
    const QString duration = QString::number(seconds);
    const bool mp4 = path.endsWith(QLatin1String(".mp4"));
    QStringList arguments{
        QStringLiteral("-v"),
        QStringLiteral("error"),
        QStringLiteral("-y"),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("testsrc2=size=320x240:rate=30,noise=alls=%1:allf=t").arg(mp4 ? 30 : 10),
        QStringLiteral("-f"),
        QStringLiteral("lavfi"),
        QStringLiteral("-i"),
        QStringLiteral("sine=frequency=440:sample_rate=44100")};
    if (mp4)
        arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
                  << QStringLiteral("sine=frequency=660:sample_rate=48000") << QStringLiteral("-i")
                  << subtitles << QStringLiteral("-i") << chapters << QStringLiteral("-map")
                  << QStringLiteral("0:v") << QStringLiteral("-map") << QStringLiteral("1:a")
                  << QStringLiteral("-map") << QStringLiteral("2:a") << QStringLiteral("-map")
                  << QStringLiteral("3:s") << QStringLiteral("-map_chapters") << QStringLiteral("4")
                  << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-b:v")
                  << QStringLiteral("500k") << QStringLiteral("-c:a") << QStringLiteral("aac")
                  << QStringLiteral("-c:s") << QStringLiteral("mov_text");
    else
        arguments << QStringLiteral("-c:v") << QStringLiteral("mpeg4") << QStringLiteral("-q:v")
                  << QStringLiteral("5") << QStringLiteral("-c:a") << QStringLiteral("libmp3lame");
    arguments << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p") << QStringLiteral("-color_range")
              << QStringLiteral("tv") << QStringLiteral("-colorspace") << QStringLiteral("bt709")
              << QStringLiteral("-color_primaries") << QStringLiteral("bt709") << QStringLiteral("-color_trc")
              << QStringLiteral("bt709") << QStringLiteral("-t") << duration << path;
    return !runTool(QStringLiteral("ffmpeg"), arguments).isNull() && QFileInfo(path).size() > 0;
}

// What ffprobe says of a video's streams and chapters: "streams" (each with codec_type,
// codec_name, bit_rate, r_frame_rate, pix_fmt and the colour fields) and "chapters".
inline QJsonObject probeVideo(const QString &video)
{
    return QJsonDocument::fromJson(
               runTool(
                   QStringLiteral("ffprobe"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                    QStringLiteral("stream=codec_type,codec_name,bit_rate,r_frame_rate,pix_fmt,color_range,"
                                   "color_space,color_primaries,color_transfer:chapter=start_time"),
                    QStringLiteral("-of"), QStringLiteral("json"), video}))
        .object();
}

// How many streams of a kind ("video", "audio", "subtitle") `probed` lists.
inline int streamCount(const QJsonObject &probed, const QString &kind)
{
    int count = 0;
    for (const QJsonValue &stream : probed.value(QStringLiteral("streams")).toArray())
        count += stream.toObject().value(QStringLiteral("codec_type")).toString() == kind ? 1 : 0;
    return count;
}

// The first stream of a kind in `probed`.
inline QJsonObject firstStream(const QJsonObject &probed, const QString &kind)
{
    for (const QJsonValue &stream : probed.value(QStringLiteral("streams")).toArray())
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == kind)
            return stream.toObject();
    return {};
}

// One frame of a video at `seconds`, decoded by ffmpeg.
inline QImage frameAt(const QString &video, double seconds, const QString &scratchFolder)
{
    const QString picture = scratchFolder + QStringLiteral("/frame-%1.png").arg(QString::number(seconds).replace(QLatin1Char('.'), QLatin1Char('_')));
    runTool(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
                                       QStringLiteral("-ss"), QString::number(seconds), QStringLiteral("-i"), video,
                                       QStringLiteral("-frames:v"), QStringLiteral("1"), picture});
    return QImage(picture).convertToFormat(QImage::Format_RGB32);
}

// Puts a stand-in ffmpeg (a shell script) in the tool folder, where the studio looks first.
// Removes it again when it goes.
class StubTool
{
public:
    StubTool(const QString &folder, const QString &name, const QByteArray &script)
        : path(folder + QStringLiteral("/") + name)
    {
        QDir().mkpath(folder);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("#!/bin/sh\n" + script);
        file.close();
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    }
    ~StubTool() { QFile::remove(path); }
    StubTool(const StubTool &) = delete;
    StubTool &operator=(const StubTool &) = delete;

private:
    QString path;
};
