/*
 * Tests how special groups are read from loosely typed JSON and which of them are active at a
 * given moment. The tests build up from readers for single values, through schedules and group
 * records, to whole snapshots, which are also written out and read back. Schedule tests pass the
 * branch's own wall-clock time, while snapshot tests pass a real instant that the snapshot shifts
 * by the branch's offset. Where the code asks for the current time, a test installs a ManualClock
 * and takes it out again before checking results.
 */
#include "core_package/json/json.h"
#include "core_package/models/special_group_values.h"
#include "core_package/models/special_groups_snapshot.h"

#include "platform/clock/clock.h"

#include <QtTest>

using core::json::Json;
using namespace core::special_groups;

namespace {

Json parsed(const QString &text)
{
    return core::json::parse(text);
}

// A branch-local wall-clock time, held as UTC as the snapshot holds it.
QDateTime branchTime(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    // Changes only the label and keeps the clock reading, so 23:00 stays 23:00. Converting with
    // toUTC() would shift it by the offset of the machine running the test.
    time.setTimeSpec(Qt::UTC);
    return time;
}

// Keeps the order of the groups, so comparing the ids checks both which groups are present and how
// they are sorted.
QStringList idsOf(const QList<core::SpecialGroupRecord> &groups)
{
    QStringList ids;
    for (const core::SpecialGroupRecord &group : groups)
        ids.append(group.id);
    return ids;
}

} // namespace

class TestSpecialGroups : public QObject
{
    Q_OBJECT

private slots:
    // Each row sends one JSON value through four readers. The first column is JSON source, so a
    // text value carries its own quotes, and "none" means that the reader gives no value.
    void valueReaders_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("asString");
        QTest::addColumn<QString>("asInt");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("date");

        QTest::newRow("null") << "null"
                              << "none"
                              << "none"
                              << "none"
                              << "none";
        // Empty text counts as no value even when read as text.
        QTest::newRow("empty text") << R"("")"
                                    << "none"
                                    << "none"
                                    << "none"
                                    << "none";
        QTest::newRow("integer") << "42"
                                 << "42"
                                 << "42"
                                 << "none"
                                 << "none";
        // Decimals are cut towards zero: -7.9 gives -7, where rounding down would give -8.
        QTest::newRow("decimal") << "-7.9"
                                 << "-7.9"
                                 << "-7"
                                 << "none"
                                 << "none";
        // The text reader keeps the spaces; the number reader ignores them.
        QTest::newRow("text integer") << R"(" 12 ")"
                                      << " 12 "
                                      << "12"
                                      << "none"
                                      << "none";
        QTest::newRow("text decimal") << R"("3.99")"
                                      << "3.99"
                                      << "3"
                                      << "none"
                                      << "none";
        // A bool can be read as text but is not taken for the number 1.
        QTest::newRow("bool") << "true"
                              << "true"
                              << "none"
                              << "none"
                              << "none";
        // Minutes are counted from midnight: 22 * 60 = 1320.
        QTest::newRow("time") << R"("22:00")"
                              << "22:00"
                              << "none"
                              << "1320"
                              << "none";
        // Seconds are ignored: 9 * 60 = 540.
        QTest::newRow("time with seconds") << R"("09:00:30")"
                                           << "09:00:30"
                                           << "none"
                                           << "540"
                                           << "none";
        // Too short to be a time, while "9:05" in the next row is accepted as 9 * 60 + 5 = 545.
        QTest::newRow("three characters") << R"("9:5")"
                                          << "9:5"
                                          << "none"
                                          << "none"
                                          << "none";
        QTest::newRow("short but four") << R"("9:05")"
                                        << "9:05"
                                        << "none"
                                        << "545"
                                        << "none";
        QTest::newRow("hour 25") << R"("25:00")"
                                 << "25:00"
                                 << "none"
                                 << "none"
                                 << "none";
        QTest::newRow("minute 60") << R"("10:60")"
                                   << "10:60"
                                   << "none"
                                   << "none"
                                   << "none";
        // Without a colon this is a whole number but not a time.
        QTest::newRow("no colon") << R"("2200")"
                                  << "2200"
                                  << "2200"
                                  << "none"
                                  << "none";
        // Only the date in front is kept. The leading 2024 does not make the text a number.
        QTest::newRow("date-time") << R"("2024-05-01T10:00:00Z")"
                                   << "2024-05-01T10:00:00Z"
                                   << "none"
                                   << "none"
                                   << "2024-05-01";
        // Month and day need two digits each; the date is refused, not padded.
        QTest::newRow("short date") << R"("2024-5-1")"
                                    << "2024-5-1"
                                    << "none"
                                    << "none"
                                    << "none";
        QTest::newRow("slashes") << R"("2024/05/01")"
                                 << "2024/05/01"
                                 << "none"
                                 << "none"
                                 << "none";
    }

    void valueReaders()
    {
        QFETCH(QString, value);
        QFETCH(QString, asString);
        QFETCH(QString, asInt);
        QFETCH(QString, minutes);
        QFETCH(QString, date);
        const Json json = parsed(value);
        // An absent result is turned into the word "none" so that one text column can hold both
        // outcomes. No row may therefore use that word as its value.
        QCOMPARE(_asString(json).value_or(QStringLiteral("none")), asString);
        const std::optional<qint64> integer = _asInt(json);
        QCOMPARE(integer ? QString::number(*integer) : QStringLiteral("none"), asInt);
        const std::optional<int> parsedMinutes = _parseMinutes(json);
        QCOMPARE(parsedMinutes ? QString::number(*parsedMinutes) : QStringLiteral("none"), minutes);
        QCOMPARE(_normalizeDate(json).value_or(QStringLiteral("none")), date);
    }

    void ymdPadsTheYear()
    {
        QCOMPARE(_ymd(QDate(2024, 5, 1)), QStringLiteral("2024-05-01"));
        // The year is filled up to four digits. Unpadded, "812-12-31" would sort after
        // "2024-05-01" when compared as text.
        QCOMPARE(_ymd(QDate(812, 12, 31)), QStringLiteral("0812-12-31"));
    }

    // Each row gives a schedule, a branch-local time and the expected answer. A daily window
    // includes its start minute and excludes its end minute.
    void scheduleActivity_data()
    {
        QTest::addColumn<QString>("schedule");
        QTest::addColumn<QString>("at"); // branch-local time
        QTest::addColumn<bool>("active");

        // The end lies before the start, so the window runs past midnight: from minute 1320 of one
        // day to minute 120 of the next.
        const QString evening = QStringLiteral(R"({"start_time": "22:00", "end_time": "02:00"})");
        QTest::newRow("evening 23:00") << evening << "2024-05-03T23:00:00" << true;
        QTest::newRow("evening 01:59") << evening << "2024-05-04T01:59:00" << true;
        QTest::newRow("evening 02:00") << evening << "2024-05-04T02:00:00" << false;
        // The seconds are cut, not rounded: 21:59:59 is still minute 1319, one before the start.
        QTest::newRow("evening 21:59") << evening << "2024-05-03T21:59:59" << false;
        QTest::newRow("evening 22:00") << evening << "2024-05-03T22:00:00" << true;

        // 2024-05-03 is a Friday (weekday 5).
        const QString fridays = QStringLiteral(
            R"({"start_time": "22:00", "end_time": "02:00", "days_of_week": [5]})");
        // The weekday is that of the day the window began. Saturday 01:30 lies in the window that
        // opened on Friday at 22:00.
        QTest::newRow("Friday-night window on Saturday 01:30")
            << fridays << "2024-05-04T01:30:00" << true;
        // This early hour belongs to the window that began on Thursday, weekday 4, which is not in
        // the list.
        QTest::newRow("Friday-night window on Friday 01:30")
            << fridays << "2024-05-03T01:30:00" << false;
        QTest::newRow("Friday-night window on Friday 23:00")
            << fridays << "2024-05-03T23:00:00" << true;

        // The start is read as minute 720 without its 59 seconds, so 12:00:00 is already inside.
        const QString lunch = QStringLiteral(R"({"start_time": "12:00:59", "end_time": "15:00"})");
        QTest::newRow("lunch 12:00") << lunch << "2024-05-03T12:00:00" << true;
        QTest::newRow("lunch 14:59") << lunch << "2024-05-03T14:59:59" << true;
        QTest::newRow("lunch 15:00") << lunch << "2024-05-03T15:00:00" << false;
        QTest::newRow("lunch 11:59") << lunch << "2024-05-03T11:59:00" << false;

        // Equal times do not make an empty window; they set no limit on the time of day.
        QTest::newRow("equal times: all day") << R"({"start_time": "10:00", "end_time": "10:00"})"
                                              << "2024-05-03T03:00:00" << true;
        QTest::newRow("start only: all day") << R"({"start_time": "10:00"})"
                                             << "2024-05-03T03:00:00" << true;
        // One unreadable time makes the other ineffective too. If the end at 11:00 still counted,
        // 23:00 would be outside.
        QTest::newRow("unreadable start: all day")
            << R"({"start_time": "25:00", "end_time": "11:00"})"
            << "2024-05-03T23:00:00" << true;

        // Both dates belong to the range, and the last day counts up to its final second.
        const QString range
            = QStringLiteral(R"({"start_date": "2024-05-01", "end_date": "2024-05-03"})");
        QTest::newRow("first day") << range << "2024-05-01T00:00:00" << true;
        QTest::newRow("last day inclusive") << range << "2024-05-03T23:59:59" << true;
        QTest::newRow("day after") << range << "2024-05-04T00:00:00" << false;
        QTest::newRow("day before") << range << "2024-04-30T23:59:59" << false;
        // The start date lacks its zeros and is ignored, so a time in 2023 passes; only the end
        // date still limits the schedule.
        QTest::newRow("unreadable start date imposes no limit")
            << R"({"start_date": "2024-5-1", "end_date": "2024-05-03"})"
            << "2023-01-01T10:00:00" << true;
        // Dates, like weekdays, are checked against the day the window began. At 01:00 on 4 May
        // that is 3 May, still within the range.
        QTest::newRow("window that began on the last day")
            << R"({"end_date": "2024-05-03", "start_time": "22:00", "end_time": "02:00"})"
            << "2024-05-04T01:00:00" << true;
        // The same rule the other way round: this window began on 3 May, one day before the start
        // date.
        QTest::newRow("window that began before the first day")
            << R"({"start_date": "2024-05-04", "start_time": "22:00", "end_time": "02:00"})"
            << "2024-05-04T01:00:00" << false;

        // Weekdays run from 0 for Sunday to 6 for Saturday. QDate::dayOfWeek() numbers Sunday as
        // 7, so the two must not be mixed.
        const QString weekend = QStringLiteral(R"({"days_of_week": [0, 6]})");
        QTest::newRow("Saturday") << weekend << "2024-05-04T12:00:00" << true;
        QTest::newRow("Sunday") << weekend << "2024-05-05T12:00:00" << true;
        QTest::newRow("Monday") << weekend << "2024-05-06T12:00:00" << false;
        // Each entry is read as a number where possible: "1" gives 1, 2.0 gives 2, and "x" and
        // null are skipped without spoiling the rest of the list.
        const QString loose = QStringLiteral(R"({"days_of_week": ["1", 2.0, "x", null]})");
        QTest::newRow("text 1 is Monday") << loose << "2024-05-06T12:00:00" << true;
        QTest::newRow("2.0 is Tuesday") << loose << "2024-05-07T12:00:00" << true;
        QTest::newRow("not Wednesday") << loose << "2024-05-08T12:00:00" << false;

        // The number 0, the texts "0" and "false" and a plain false switch a schedule off. A null
        // counts like a missing entry and leaves it active.
        QTest::newRow("is_active 0") << R"({"is_active": 0})"
                                     << "2024-05-03T12:00:00" << false;
        QTest::newRow("is_active text 0") << R"({"is_active": "0"})"
                                          << "2024-05-03T12:00:00" << false;
        QTest::newRow("is_active text false") << R"({"is_active": "false"})"
                                              << "2024-05-03T12:00:00" << false;
        QTest::newRow("is_active text TRUE") << R"({"is_active": "TRUE"})"
                                             << "2024-05-03T12:00:00" << true;
        QTest::newRow("is_active 1") << R"({"is_active": 1})"
                                     << "2024-05-03T12:00:00" << true;
        QTest::newRow("is_active null") << R"({"is_active": null})"
                                        << "2024-05-03T12:00:00" << true;
        QTest::newRow("is_active false") << R"({"is_active": false})"
                                         << "2024-05-03T12:00:00" << false;
    }

    void scheduleActivity()
    {
        QFETCH(QString, schedule);
        QFETCH(QString, at);
        QFETCH(bool, active);
        const core::SpecialGroupSchedule parsedSchedule
            = core::SpecialGroupSchedule::fromJson(parsed(schedule));
        QCOMPARE(parsedSchedule.isActiveAt(branchTime(at)), active);
    }

    // Loose input comes out in one strict form: the text "6" becomes 6, the timestamp is cut to
    // its date, "1" becomes true and the missing end date is written as null. The keys have a
    // fixed order, since the test compares the text itself.
    void scheduleRoundTrip()
    {
        const core::SpecialGroupSchedule schedule
            = core::SpecialGroupSchedule::fromJson(parsed(QStringLiteral(
                R"({"end_time": "02:00", "days_of_week": [5, "6"], "start_date": "2024-05-01T00:00:00Z",
                "start_time": "22:00", "is_active": "1"})")));
        const Json json = schedule.toJson();
        QCOMPARE(core::json::dump(json),
            QStringLiteral(
                R"({"is_active":true,"start_date":"2024-05-01","end_date":null,"days_of_week":[5,6],"start_time":"22:00","end_time":"02:00"})"));
        // Reading the written form has to give an equal schedule, so nothing is lost when it is
        // stored.
        QCOMPARE(core::SpecialGroupSchedule::fromJson(json), schedule);
    }

    void groupRecords_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("written"); // "none" when the group is dropped

        // A group needs a usable id. A missing or empty one drops the whole group.
        QTest::newRow("no id") << R"({"name": "Lunch"})"
                               << "none";
        QTest::newRow("empty id") << R"({"id": ""})"
                                  << "none";
        QTest::newRow("not a map") << "[1]"
                                   << "none";
        // The number 5 becomes the text "5". Missing fields are still written: an empty name, null
        // for description, image and schedule, 0 for the sort order and an empty list of items.
        QTest::newRow("minimal")
            << R"({"id": 5})"
            << R"({"id":"5","name":"","description":null,"image":null,"sort_order":0,"schedule":null,"items":[]})";
        // A schedule that is not a map becomes null and does not drop the group. The empty image
        // becomes null as well, the text "2" becomes 2, and the items 7 and "x" are left out while
        // the maps around them keep their order.
        QTest::newRow("items skip non-maps and schedule must be a map")
            << R"({"id": "g1", "name": "Happy hour", "sort_order": "2", "image": "", "schedule": "always",
                   "items": [{"id": 1}, 7, "x", {"id": 2}]})"
            << R"({"id":"g1","name":"Happy hour","description":null,"image":null,"sort_order":2,"schedule":null,"items":[{"id":1},{"id":2}]})";
    }

    void groupRecords()
    {
        QFETCH(QString, group);
        QFETCH(QString, written);
        const std::optional<core::SpecialGroupRecord> record
            = core::SpecialGroupRecord::tryFromJson(parsed(group));
        QCOMPARE(record ? core::json::dump(record->toJson()) : QStringLiteral("none"), written);
        // Rows that expect "none" have no record to write and read back.
        if (record)
            QCOMPARE(core::SpecialGroupRecord::tryFromJson(record->toJson()), record);
    }

    void snapshotReadsTheReply()
    {
        const Json reply = parsed(QStringLiteral(R"({
            "branch_id": "12", "placement": {"position": "middle", "after_count": "3"},
            "timezone": "Asia/Kolkata", "utc_offset_minutes": 330,
            "server_now": "2024-05-03T23:30:00+05:30",
            "data": [{"id": "a", "name": "Dish of the day"}, {"name": "no id"}, "junk",
                     {"id": "b", "schedule": {"start_time": "22:00", "end_time": "02:00"}}]
        })"));
        // The time handed in from outside; the reply itself has no fetched_at.
        const core::json::DateTimeValue fetched(
            QDateTime(QDate(2024, 5, 3), QTime(18, 0), Qt::UTC));
        // The 99 is a branch id to fall back on, used only when the reply has none that can be
        // read.
        const std::optional<core::SpecialGroupsSnapshot> snapshot
            = core::SpecialGroupsSnapshot::tryFromJson(reply, 99, fetched);
        QVERIFY(snapshot);
        QCOMPARE(snapshot->branchId, 12); // the reply's own id wins
        // The reply says "middle", which is not accepted, so the position becomes "top". The count
        // beside it is still read.
        QCOMPARE(snapshot->position, QStringLiteral("top"));
        QCOMPARE(snapshot->afterCount, 3);
        QCOMPARE(snapshot->utcOffsetMinutes, 330);
        QCOMPARE(snapshot->timezone, QStringLiteral("Asia/Kolkata"));
        // 23:30 at an offset of +05:30 is 18:00 UTC.
        QCOMPARE(
            snapshot->serverNow->dateTime, QDateTime(QDate(2024, 5, 3), QTime(18, 0), Qt::UTC));
        QCOMPARE(snapshot->fetchedAt, fetched);
        // The entry without an id and the text "junk" are dropped; the other two keep their order.
        QCOMPARE(idsOf(snapshot->data), (QStringList {"a", "b"}));

        // The stored form reads back to the same snapshot, without the given values.
        const Json stored = snapshot->toJson();
        QCOMPARE(core::json::dump(stored),
            QStringLiteral(
                R"({"branch_id":12,"fetched_at":"2024-05-03T18:00:00.000Z",)"
                R"("placement":{"position":"top","after_count":3},"timezone":"Asia/Kolkata",)"
                R"("utc_offset_minutes":330,"server_now":"2024-05-03T18:00:00.000Z","data":[)"
                R"({"id":"a","name":"Dish of the day","description":null,"image":null,)"
                R"("sort_order":0,"schedule":null,"items":[]},{"id":"b","name":"",)"
                R"("description":null,"image":null,"sort_order":0,"schedule":{"is_active":true,)"
                R"("start_date":null,"end_date":null,"days_of_week":[],"start_time":"22:00",)"
                R"("end_time":"02:00"},"items":[]}]})"));
        // No branch id or time is handed in here, so both must come from the stored text.
        QCOMPARE(core::SpecialGroupsSnapshot::tryFromJson(stored), snapshot);
    }

    void snapshotsThatAreNone_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("withBranch");
        // Without a fallback id, a missing or unreadable branch id means no snapshot.
        QTest::newRow("no branch") << R"({"data": []})" << false;
        QTest::newRow("unreadable branch") << R"({"branch_id": "x", "data": []})" << false;
        // The rows from here on have a branch id to fall back on, so it is the missing or wrongly
        // shaped content that makes them fail.
        QTest::newRow("no data") << R"({"branch_id": 1})" << true;
        QTest::newRow("data a map") << R"({"branch_id": 1, "data": {}})" << true;
        QTest::newRow("not a map") << "[]" << true;
    }

    void snapshotsThatAreNone()
    {
        QFETCH(QString, reply);
        QFETCH(bool, withBranch);
        QVERIFY(!core::SpecialGroupsSnapshot::tryFromJson(
            parsed(reply), withBranch ? std::optional<qint64>(1) : std::nullopt));
    }

    void snapshotDefaults()
    {
        platform::ManualClock clock(QDateTime(QDate(2024, 5, 3), QTime(9, 15)));
        // The installed clock is a pointer to a local variable and applies to the whole process.
        // It has to be taken out before the first check, because a failed check returns at once
        // and would leave the pointer dangling.
        platform::Clock::install(&clock);
        const auto snapshot = core::SpecialGroupsSnapshot::tryFromJson(
            parsed(QStringLiteral(R"({"data": [], "fetched_at": "yesterday", "server_now": "soon",
                                      "placement": {"position": "after"}})")),
            4);
        platform::Clock::install(nullptr);
        QVERIFY(snapshot);
        QCOMPARE(snapshot->branchId, 4);
        QCOMPARE(snapshot->position, QStringLiteral("after"));
        QCOMPARE(snapshot->afterCount, 0);
        // "yesterday" cannot be read as a time, so the current time of the installed clock is
        // used.
        QCOMPARE(snapshot->fetchedAt.dateTime, clock.now());
        // An unreadable server time has no such substitute and stays empty.
        QVERIFY(!snapshot->serverNow);
        QVERIFY(!snapshot->timezone);
        QCOMPARE(snapshot->utcOffsetMinutes, 0);

        const auto stored = core::SpecialGroupsSnapshot::tryFromJson(parsed(QStringLiteral(
            R"({"branch_id": 4, "data": [], "fetched_at": "2024-05-01T10:00:00.000"})")));
        // A stored time without a zone is read as local time, so the expected value is a local
        // 10:00 as well.
        QCOMPARE(stored->fetchedAt.dateTime, QDateTime(QDate(2024, 5, 1), QTime(10, 0)));
    }

    void activeGroupsInBranchTime()
    {
        // 18:00 UTC is 23:30 in a branch 330 minutes ahead: inside a 23:00-23:45 window.
        const Json reply
            = parsed(QStringLiteral(R"({"branch_id": 1, "utc_offset_minutes": 330, "data": [
            {"id": "late", "name": "Late", "sort_order": 1, "schedule": {"start_time": "23:00", "end_time": "23:45"}},
            {"id": "early", "name": "Early", "schedule": {"start_time": "06:00", "end_time": "11:00"}},
            {"id": "banana", "name": "Banana", "sort_order": 0},
            {"id": "apple", "name": "apple", "sort_order": 0},
            {"id": "off", "name": "Off", "schedule": {"is_active": false}}
        ]})"));
        const auto snapshot = core::SpecialGroupsSnapshot::tryFromJson(reply);
        QVERIFY(snapshot);
        const QDateTime instant(QDate(2024, 5, 3), QTime(18, 0), Qt::UTC);
        // Groups are sorted by sort_order and then by name, ignoring capitals: "apple" comes
        // before "Banana", although a plain comparison puts "B" before "a". "late" follows with
        // order 1. "early" is outside its hours at 23:30, and "off" is switched off.
        QCOMPARE(
            idsOf(snapshot->activeGroupsAt(instant)), (QStringList {"apple", "banana", "late"}));

        // The same instant expressed in the machine's local time, so activeGroups() must give the
        // same list whatever zone the test runs in.
        platform::ManualClock clock(instant.toLocalTime());
        platform::Clock::install(&clock);
        const QStringList now = idsOf(snapshot->activeGroups());
        platform::Clock::install(nullptr);
        QCOMPARE(now, (QStringList {"apple", "banana", "late"}));

        // Thirteen hours earlier is 05:00 UTC, or 10:30 in the branch. The 06:00-11:00 window is
        // open and the late one closed; "early" has no sort order, counts as 0 and is placed by
        // name.
        QCOMPARE(idsOf(snapshot->activeGroupsAt(instant.addSecs(-13 * 3600))),
            (QStringList {"apple", "banana", "early"}));
    }
};

QTEST_GUILESS_MAIN(TestSpecialGroups)
#include "tst_special_groups.moc"
