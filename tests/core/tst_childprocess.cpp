#include "testutils.h"

#include <QtTest>

#include <csignal>

// A tool started by the studio ends with it, however the studio ends; one started plainly
// (the fault this guards against) outlives it.
class TestChildProcess : public QObject
{
    Q_OBJECT

private slots:
    void toolEndsWithKilledStudio_data();
    void toolEndsWithKilledStudio();
};

void TestChildProcess::toolEndsWithKilledStudio_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("outlives");
    QTest::newRow("tied to the studio") << "tied" << false;
    QTest::newRow("started plainly") << "plain" << true;
}

void TestChildProcess::toolEndsWithKilledStudio()
{
    QFETCH(QString, start);
    QFETCH(bool, outlives);

    QProcess studio;
    studio.start(QStringLiteral(ORVANTIS_TEST_HELPER),
                 {QStringLiteral("spawn"), start, QStringLiteral("sleep"), QStringLiteral("60")});
    QVERIFY(studio.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(studio.canReadLine(), 20000);
    const QByteArray line = studio.readLine().trimmed();
    QVERIFY2(line.startsWith("started "), line.constData());
    const qint64 tool = line.mid(8).toLongLong();
    QVERIFY(tool > 0);
    const auto endTool = qScopeGuard([tool] { ::kill(pid_t(tool), SIGKILL); });

    studio.kill();
    QVERIFY(studio.waitForFinished());
    if (outlives) {
        QTest::qWait(500);
        QVERIFY(!processEnded(tool));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(tool), 10000);
    }
}

QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
