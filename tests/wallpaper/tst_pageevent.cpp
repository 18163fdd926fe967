/*
 * Checks the JSON text that each PageEvent builder returns by parsing it back into an object.
 * builders() is table-driven: every row gives the expected type, the expected data and whether the
 * data carries its own time member. The SYNC builder takes a play message and the tests show which
 * member of it survives, and that malformed or empty input still yields an object. The debug event
 * is checked on its own, because its data is a string rather than an object.
 */
#include "wallpaper/pageevent.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// The event texts the pages receive: envelope, type and data of every builder.
class TestPageEvent final : public QObject
{
    Q_OBJECT

private slots:
    void builders_data();
    void builders();
    void syncCarriesThePlayData_data();
    void syncCarriesThePlayData();
    void debugCarriesAnEmptyString();
};

void TestPageEvent::builders_data()
{
    // timeInData marks the builders whose data carries a time member of its own, besides the
    // envelope's; that value is not fixed, so builders() removes it before comparing.
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<bool>("timeInData");

    // START, REFRESH and SCREEN_NUM_CHANGE carry a time in their data; the other builders do not.
    QTest::newRow("start") << PageEvent::buildStartEvent() << "START" << QJsonObject() << true;
    QTest::newRow("refresh") << PageEvent::buildRefreshEvent() << "REFRESH" << QJsonObject() << true;
    QTest::newRow("screen count") << PageEvent::buildScreenNumEvent(2) << "SCREEN_NUM_CHANGE" << QJsonObject{{"num", 2}}
                                  << true;
    QTest::newRow("theme") << PageEvent::buildSwitchThemeEvent("gray") << "SWITCH_THEME"
                           << QJsonObject{{"theme", "gray"}} << false;
    QTest::newRow("game video") << PageEvent::buildSwitchGameVideoEvent("v7", "v7.mp4") << "SWITCH_GAMEVIDEO"
                                << QJsonObject{{"id", "v7"}, {"filename", "v7.mp4"}} << false;
    // The bool maps to a volume: true gives 100 and false gives 0.
    QTest::newRow("sound on") << PageEvent::buildVoiceEvent(true) << "VOICE_CHANGED" << QJsonObject{{"volume", 100}}
                              << false;
    QTest::newRow("sound off") << PageEvent::buildVoiceEvent(false) << "VOICE_CHANGED" << QJsonObject{{"volume", 0}}
                               << false;
    // One builder serves both states: true gives COVER and false gives WAKEUP, each with empty
    // data.
    QTest::newRow("cover") << PageEvent::buildCoverEvent(true) << "COVER" << QJsonObject() << false;
    QTest::newRow("wake-up") << PageEvent::buildCoverEvent(false) << "WAKEUP" << QJsonObject() << false;
}

void TestPageEvent::builders()
{
    QFETCH(QString, event);
    QFETCH(QString, type);
    QFETCH(QJsonObject, data);
    QFETCH(bool, timeInData);

    // Text that does not parse gives an empty object, so the size check below fails instead of the
    // test crashing.
    const QJsonObject object = QJsonDocument::fromJson(event.toUtf8()).object();
    // Exactly three members: type, time and data, with nothing else.
    QCOMPARE(object.size(), 3);
    QCOMPARE(object.value("type").toString(), type);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The time cannot be known to the millisecond, so it only has to fall within 60 s of now; an
    // epoch time in milliseconds fits exactly in the double that JSON numbers become.
    QVERIFY(qAbs(now - qint64(object.value("time").toDouble())) < 60000);

    QJsonObject actual = object.value("data").toObject();
    // Checked on its own because toObject turns a missing or non-object value into an empty
    // object, which would pass the rows whose expected data is empty.
    QVERIFY(object.value("data").isObject());
    if (timeInData) {
        // take removes the member so the next compare sees only the fixed members; a missing time
        // reads as 0, which is far more than 60 s from now and fails.
        QVERIFY(qAbs(now - qint64(actual.take("time").toDouble())) < 60000);
    }
    QCOMPARE(actual, data);
}

void TestPageEvent::syncCarriesThePlayData_data()
{
    QTest::addColumn<QString>("playMessage");
    QTest::addColumn<QJsonObject>("data");

    // The play message's whole data object is copied, including members such as scene that nothing
    // here interprets.
    QTest::newRow("whole data, own members included")
        << R"({"type":"PLAY","time":1,"data":{"playCount":5,"limitCount":5,"scene":"b"}})"
        << QJsonObject{{"playCount", 5}, {"limitCount", 5}, {"scene", "b"}};
    QTest::newRow("no data member") << R"({"type":"PLAY"})" << QJsonObject();
    QTest::newRow("data not an object") << R"({"type":"PLAY","data":[1,2]})" << QJsonObject();
    QTest::newRow("not JSON") << "PLAY 5/5" << QJsonObject();
    // A null string stands for no play message at all and must still give an object.
    QTest::newRow("nothing played yet") << QString() << QJsonObject();
}

void TestPageEvent::syncCarriesThePlayData()
{
    QFETCH(QString, playMessage);
    QFETCH(QJsonObject, data);

    const QJsonObject object = QJsonDocument::fromJson(PageEvent::buildSyncEvent(playMessage).toUtf8()).object();
    QCOMPARE(object.value("type").toString(), QStringLiteral("SYNC"));
    // Even for bad input the data has to be an object and not simply absent.
    QVERIFY(object.value("data").isObject());
    QCOMPARE(object.value("data").toObject(), data);
}

void TestPageEvent::debugCarriesAnEmptyString()
{
    const QJsonObject object = QJsonDocument::fromJson(PageEvent::buildDebugEvent().toUtf8()).object();
    QCOMPARE(object.value("type").toString(), QStringLiteral("debug"));
    // Unlike every other builder, the data here is a string.
    QVERIFY(object.value("data").isString());
    QCOMPARE(object.value("data").toString(), QString());
    // Only the presence of a positive time is checked.
    QVERIFY(object.value("time").toDouble() > 0);
}

QTEST_GUILESS_MAIN(TestPageEvent)
#include "tst_pageevent.moc"
