/*
 * Tests the in-memory DataSet and the DataSetModel that shows it. Covered areas are cursor
 * movement, field lookup and conversion, date-text reading, change tracking, sorting, listeners,
 * and the table model. Most tests start from people(), a fresh three-row set loaded between
 * BeginLoad and EndLoad, so its rows count as unchanged. An edit starts explicitly with Edit or
 * implicitly with SetValue on a browsed row, and ends with Post, Cancel or a move such as Next.
 * PendingChanges reports what a save would write, and CommitChanges makes the current rows the new
 * baseline.
 */
#include "basalt/dataset.h"
#include "basalt/datasetmodel.h"
#include "basalt/datetext.h"
#include "basalt/dberror.h"

#include <QSignalSpy>
#include <QtTest>

using namespace tavro;

// Each slot builds its own dataset, so no state passes between tests and they can run in any
// order.
class TestDataSet : public QObject {
    Q_OBJECT

private:
    // iNo, vName, fSalary, dInDate with three loaded (unchanged) rows.
    static std::unique_ptr<DataSet> people()
    {
        auto ds = std::make_unique<DataSet>();
        // Field definitions are name, type and, for strings, an optional size; the field order
        // fixes the column indexes used below (0 iNo, 1 vName, 2 fSalary, 3 dInDate).
        ds->BeginLoad({{QStringLiteral("iNo"), FieldType::Integer},
                       {QStringLiteral("vName"), FieldType::String, 20},
                       {QStringLiteral("fSalary"), FieldType::Float},
                       {QStringLiteral("dInDate"), FieldType::Date}});
        ds->LoadRow({1, QStringLiteral("张三"), 1000.5, QDate(2020, 1, 2)});
        ds->LoadRow({2, QStringLiteral("李四"), 2000.0, QDate(2021, 3, 4)});
        // The third row leaves salary and date null; the null-read checks, the case-insensitive
        // Locate and the descending sort all rely on this row.
        ds->LoadRow({3, QStringLiteral("Wang"), QVariant(), QVariant()});
        // Rows loaded before EndLoad are the baseline, which is why a fresh set has no pending
        // changes.
        ds->EndLoad();
        return ds;
    }

private slots:
    void cursorWalksForwardAndBack()
    {
        auto ds = people();
        QCOMPARE(ds->RecordCount(), 3);
        // Right after loading, the cursor is on record 1 and Bof is already true; RecNo counts
        // from 1.
        QCOMPARE(ds->RecNo(), 1);
        QVERIFY(ds->Bof());
        QVERIFY(!ds->Eof());
        QStringList names;
        for (ds->First(); !ds->Eof(); ds->Next())
            names << ds->FieldByName(QStringLiteral("vName")).AsString();
        QCOMPARE(names, QStringList({QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("Wang")}));
        QCOMPARE(ds->RecNo(), 3); // Next at the last row sets Eof without moving
        names.clear();
        for (ds->Last(); !ds->Bof(); ds->Prior())
            names << ds->FieldByName(QStringLiteral("vname")).AsString();
        QCOMPARE(names.size(), 3);
        QCOMPARE(names.first(), QStringLiteral("Wang"));

        ds->First();
        // From row 1, a move of 5 can only go 2 rows to the last one. MoveBy returns the distance
        // actually moved and sets Eof when it runs out.
        QCOMPARE(ds->MoveBy(5), 2);
        QVERIFY(ds->Eof());
        // Moving back one from the last row returns -1 and lands on row 2; the earlier Eof does
        // not count as an extra position.
        QCOMPARE(ds->MoveBy(-1), -1);
        QCOMPARE(ds->RecNo(), 2);

        // An open dataset with fields but no rows is at both Bof and Eof with RecNo 0. Reading a
        // field there gives null rather than throwing.
        DataSet empty;
        empty.AddField(QStringLiteral("x"), FieldType::Integer);
        empty.Open();
        QVERIFY(empty.Eof() && empty.Bof() && empty.IsEmpty());
        QCOMPARE(empty.RecNo(), 0);
        QVERIFY(empty.FieldByName(QStringLiteral("x")).IsNull());
    }

    void fieldAccessAndConversions()
    {
        auto ds = people();
        // The upper-case name again checks case-insensitive lookup; the reference stays bound to
        // the field as the cursor moves.
        const Field &salary = ds->FieldByName(QStringLiteral("FSALARY"));
        QCOMPARE(salary.AsFloat(), 1000.5);
        QCOMPARE(salary.AsInteger(), 1001); // rounded, not cut
        QCOMPARE(salary.AsString(), QStringLiteral("1000.5"));
        QCOMPARE(ds->FieldByName(QStringLiteral("dInDate")).AsString(), QStringLiteral("2020-01-02"));
        QCOMPARE(ds->FieldByName(QStringLiteral("dInDate")).AsDateTime(), QDate(2020, 1, 2).startOfDay());
        // A non-zero integer (iNo is 1 here) reads as true.
        QCOMPARE(ds->FieldByName(QStringLiteral("iNo")).AsBoolean(), true);
        // FindField reports an unknown name with nullptr, while FieldByName throws a DbError whose
        // message ends with the name asked for.
        QVERIFY(ds->FindField(QStringLiteral("missing")) == nullptr);
        try {
            ds->FieldByName(QStringLiteral("vMissing"));
            QFAIL("unknown field accepted");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("字段不存在: vMissing"));
        }
        // The last row holds nulls, and the typed readers turn them into 0.0 and an empty string
        // instead of failing.
        ds->Last();
        QVERIFY(ds->FieldByName(QStringLiteral("fSalary")).IsNull());
        QCOMPARE(ds->FieldByName(QStringLiteral("fSalary")).AsFloat(), 0.0);
        QCOMPARE(ds->FieldByName(QStringLiteral("dInDate")).AsString(), QString());
    }

    // Each row gives a field, a value as a caller might pass it, and what the field must hold
    // after Post. Surrounding spaces are dropped before parsing, empty text becomes null, a
    // date-time loses its time, and a number becomes text.
    void setValueConvertsToFieldType_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("text to integer") << "iNo" << QVariant(QStringLiteral(" 42 ")) << QVariant(qint64(42));
        QTest::newRow("empty text to null integer") << "iNo" << QVariant(QString()) << QVariant();
        QTest::newRow("text to float") << "fSalary" << QVariant(QStringLiteral("12.25")) << QVariant(12.25);
        QTest::newRow("iso text to date") << "dInDate" << QVariant(QStringLiteral("2024-03-15")) << QVariant(QDate(2024, 3, 15));
        QTest::newRow("date time to date") << "dInDate" << QVariant(QDateTime(QDate(2024, 3, 15), QTime(8, 30)))
                                           << QVariant(QDate(2024, 3, 15));
        QTest::newRow("number to text") << "vName" << QVariant(7) << QVariant(QStringLiteral("7"));
    }

    void setValueConvertsToFieldType()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, input);
        QFETCH(QVariant, stored);
        auto ds = people();
        // SetValue on a browsed row starts an implicit edit; Post then commits it to the current
        // row, which is record 1.
        ds->FieldByName(field).SetValue(input);
        ds->Post();
        QCOMPARE(ds->FieldByName(field).Value(), stored);
    }

    // Rows cover what readDateTimeText accepts and refuses. A date may use one- or two-digit month
    // and day with a single separator kind, optionally followed by time to the minute, second or
    // millisecond (".25" is 250 ms). Refused are mixed separators, impossible dates (2023 is not a
    // leap year), hour 25, a zone suffix, a two-digit year, trailing words and a dangling
    // separator.
    void dateTextsAreReadWithoutTimeZone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        const QDate day(2024, 3, 5);
        QTest::newRow("short parts") << "2024-3-5" << true << day << QTime(0, 0);
        QTest::newRow("slashes") << "2024/03/05" << true << day << QTime(0, 0);
        QTest::newRow("minutes") << "2024-03-05 8:30" << true << day << QTime(8, 30);
        QTest::newRow("seconds after T") << "2024-03-05T08:30:15" << true << day << QTime(8, 30, 15);
        QTest::newRow("milliseconds") << "2024-03-05 08:30:15.25" << true << day << QTime(8, 30, 15, 250);
        QTest::newRow("mixed separators") << "2024-03/05" << false << QDate() << QTime();
        QTest::newRow("no such day") << "2023-02-29" << false << QDate() << QTime();
        QTest::newRow("no such hour") << "2024-03-05 25:00" << false << QDate() << QTime();
        QTest::newRow("time zone") << "2024-03-05T08:30:00Z" << false << QDate() << QTime();
        QTest::newRow("two-digit year") << "24-03-05" << false << QDate() << QTime();
        QTest::newRow("trailing word") << "2024-03-05 上午" << false << QDate() << QTime();
        QTest::newRow("dangling separator") << "2024-03-" << false << QDate() << QTime();
    }

    void dateTextsAreReadWithoutTimeZone()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        DateTimeText out;
        // With "-/" as the second argument, both dash and slash dates are read; the return value
        // alone says whether the text was accepted.
        QCOMPARE(readDateTimeText(text, u"-/", out), read);
        if (!read)
            return;
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QCOMPARE(out.date, date);
        QCOMPARE(out.time, time);
        // Among the accepted rows, exactly those longer than ten characters carry a time.
        // "2024-3-5" has 8 characters and "2024/03/05" has 10, while every other accepted row has
        // more.
        QCOMPARE(out.hasTime, text.size() > 10);
    }

    void badValueIsRefusedAndLeavesRowUnchanged()
    {
        auto ds = people();
        // A value the field type cannot hold throws at SetValue. Month 13 in the next line fails
        // the same way even though the text has the right shape.
        QVERIFY_THROWS_EXCEPTION(DbError, ds->FieldByName(QStringLiteral("iNo")).SetValue(QStringLiteral("abc")));
        QVERIFY_THROWS_EXCEPTION(DbError, ds->FieldByName(QStringLiteral("dInDate")).SetValue(QStringLiteral("2024-13-45")));
        // After the refused writes, Cancel leaves the row as loaded and records no change.
        ds->Cancel();
        QCOMPARE(ds->FieldByName(QStringLiteral("iNo")).AsInteger(), 1);
        QVERIFY(!ds->HasPendingChanges());
    }

    void changeTrackingRecordsInsertsEditsAndDeletes()
    {
        auto ds = people();
        QVERIFY(!ds->HasPendingChanges());

        // Edit row 2 twice: the original stays the value as loaded.
        ds->SetRecNo(2);
        // Row 2 is edited twice: once with Edit and Post, once implicitly by SetValue and ended by
        // Next. The test later expects a single Modified entry whose original is still the loaded
        // value.
        ds->Edit();
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("李四四"));
        ds->Post();
        ds->FieldByName(QStringLiteral("fSalary")).SetValue(2500); // implicit edit
        ds->Next();                                                 // posts
        QCOMPARE(ds->State(), DataSetState::Browse);

        // An edit that changes nothing is no change.
        ds->SetRecNo(1);
        ds->Edit();
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("张三"));
        ds->Post();
        // Writing back the loaded value leaves the row Unchanged. RowStatus takes a zero-based row
        // index, so 0 is record 1.
        QCOMPARE(ds->RowStatus(0), DataSet::RowState::Unchanged);

        ds->Append();
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("新人"));
        QCOMPARE(ds->RecordCount(), 3); // not there before Post
        ds->Post();
        QCOMPARE(ds->RecordCount(), 4);
        // Append adds the row at the end, so after Post it is record 4 of 4.
        QCOMPARE(ds->RecNo(), 4);

        // Inserted and then deleted: never reaches the database.
        ds->Append();
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("临时"));
        ds->Post();
        ds->Delete();

        ds->SetRecNo(1);
        // The count traces as 3 loaded + 1 inserted, then +1 and −1 for the temporary row, then −1
        // for this delete, giving 3. The cursor then rests on the next row, iNo 2.
        ds->Delete();
        QCOMPARE(ds->RecordCount(), 3);
        QCOMPARE(ds->FieldByName(QStringLiteral("iNo")).AsInteger(), 2);

        QVERIFY(ds->HasPendingChanges());
        const QList<DataSet::PendingRow> pending = ds->PendingChanges();
        // Only three entries remain, because the inserted-then-deleted row is dropped entirely.
        // The entries here are the deleted iNo 1, the modified iNo 2 and the inserted row. Each
        // entry's original and values lists are indexed by field position.
        QCOMPARE(pending.size(), 3);
        QCOMPARE(pending[0].state, DataSet::RowState::Deleted);
        QCOMPARE(pending[0].original.value(0).toLongLong(), 1);
        QCOMPARE(pending[1].state, DataSet::RowState::Modified);
        QCOMPARE(pending[1].original.value(1).toString(), QStringLiteral("李四"));
        QCOMPARE(pending[1].values.value(1).toString(), QStringLiteral("李四四"));
        QCOMPARE(pending[1].values.value(2).toDouble(), 2500.0);
        QCOMPARE(pending[2].state, DataSet::RowState::Inserted);
        QCOMPARE(pending[2].values.value(1).toString(), QStringLiteral("新人"));

        // After CommitChanges, nothing is pending and the edited values are the new baseline; the
        // first row is now the former row 2.
        ds->CommitChanges();
        QVERIFY(!ds->HasPendingChanges());
        QCOMPARE(ds->RecordCount(), 3);
        ds->First();
        QCOMPARE(ds->FieldByName(QStringLiteral("vName")).AsString(), QStringLiteral("李四四"));
    }

    void cancelRestoresAndInsertPlacesRowAtCursor()
    {
        auto ds = people();
        ds->SetRecNo(2);
        ds->Edit();
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("改"));
        QCOMPARE(ds->FieldByName(QStringLiteral("vName")).AsString(), QStringLiteral("改"));
        ds->Cancel();
        QCOMPARE(ds->FieldByName(QStringLiteral("vName")).AsString(), QStringLiteral("李四"));
        QVERIFY(!ds->HasPendingChanges());

        // Insert places the new row at the cursor (record 2), so the old row 2 moves down.
        // Value(row, field) is zero-based, hence index 1 holds 9 and index 2 holds 2.
        ds->Insert();
        ds->FieldByName(QStringLiteral("iNo")).SetValue(9);
        ds->Post();
        QCOMPARE(ds->RecNo(), 2);
        QCOMPARE(ds->Value(1, 0).toLongLong(), 9);
        QCOMPARE(ds->Value(2, 0).toLongLong(), 2);

        ds->Append();
        // Cancelling an appended row that was never posted removes it, so the count stays 3 loaded
        // + 1 inserted = 4.
        ds->Cancel();
        QCOMPARE(ds->RecordCount(), 4);
    }

    // Each row searches one field from the last record and expects the 1-based record found, or 0
    // for no match. A search value is converted to the field's type first. A value the type cannot
    // hold, like "x" for an integer, simply finds nothing.
    void locateFindsByValue_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("caseInsensitive");
        QTest::addColumn<int>("recNo");
        QTest::newRow("integer given as text") << "iNo" << QVariant(QStringLiteral("2")) << false << 2;
        QTest::newRow("chinese text") << "vName" << QVariant(QStringLiteral("张三")) << false << 1;
        QTest::newRow("case differs") << "vName" << QVariant(QStringLiteral("wang")) << false << 0;
        QTest::newRow("case ignored") << "vName" << QVariant(QStringLiteral("wang")) << true << 3;
        QTest::newRow("date") << "dInDate" << QVariant(QDate(2021, 3, 4)) << false << 2;
        QTest::newRow("value field cannot hold") << "iNo" << QVariant(QStringLiteral("x")) << false << 0;
    }

    void locateFindsByValue()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(bool, caseInsensitive);
        QFETCH(int, recNo);
        auto ds = people();
        ds->Last();
        QCOMPARE(ds->Locate(field, value, caseInsensitive), recNo > 0);
        // A failed Locate leaves the cursor where it was, on record 3.
        QCOMPARE(ds->RecNo(), recNo > 0 ? recNo : 3);
    }

    void codeBuiltDatasetAndAppendFrom()
    {
        DataSet ds;
        ds.AddField(QStringLiteral("vName"), FieldType::String, 10);
        ds.AddField(QStringLiteral("iCount"), FieldType::Integer);
        // A second field whose name differs only in case is refused.
        QVERIFY_THROWS_EXCEPTION(DbError, ds.AddField(QStringLiteral("VNAME"), FieldType::String));
        ds.AppendRecord({QStringLiteral("a"), 1});
        ds.AppendRecord({QStringLiteral("b"), 2});
        QCOMPARE(ds.RecordCount(), 2);
        // A field added later widens the rows that are already there.
        ds.AddField(QStringLiteral("vMemo"), FieldType::Memo);
        QCOMPARE(ds.Value(1, 1).toLongLong(), 2);
        QVERIFY(ds.Value(1, 2).isNull());

        auto src = people();
        DataSet target;
        target.AddField(QStringLiteral("vName"), FieldType::String);
        target.AddField(QStringLiteral("vOther"), FieldType::String);
        target.Open();
        // AppendFrom copies by field name into the target's own fields. Two copies of three rows
        // give 6, and row 4 is the second copy's second row.
        target.AppendFrom(*src);
        target.AppendFrom(*src);
        QCOMPARE(target.RecordCount(), 6);
        QCOMPARE(target.Value(4, 0).toString(), QStringLiteral("李四"));
        QVERIFY(!target.HasPendingChanges());
        // With the second argument true, the copied rows are recorded as pending inserts, one per
        // source row; by default they count as loaded.
        target.AppendFrom(*src, true);
        QCOMPARE(target.PendingChanges().size(), 3);
    }

    void sortKeepsCurrentRecord()
    {
        auto ds = people();
        ds->SetRecNo(1); // 张三, 1000.5
        // Sorting by field index 2 (fSalary) descending gives 2000.0, 1000.5, then null. The
        // cursor follows its row, so 张三 moves from record 1 to record 2.
        ds->Sort(2, false);
        QCOMPARE(ds->Value(0, 2).toDouble(), 2000.0);
        QVERIFY(ds->Value(2, 2).isNull()); // nulls sort first, so last when descending
        QCOMPARE(ds->FieldByName(QStringLiteral("vName")).AsString(), QStringLiteral("张三"));
        QCOMPARE(ds->RecNo(), 2);
    }

    void emptyAndCloseDropRows()
    {
        auto ds = people();
        // The delete makes a pending change, and EmptyDataSet drops it along with the rows while
        // keeping the four fields.
        ds->Delete();
        ds->EmptyDataSet();
        QCOMPARE(ds->RecordCount(), 0);
        QCOMPARE(ds->FieldCount(), 4);
        QVERIFY(!ds->HasPendingChanges());
        // Close drops the fields too and deactivates the set; Append on an inactive set throws.
        ds->Close();
        QCOMPARE(ds->FieldCount(), 0);
        QVERIFY(!ds->Active());
        QVERIFY_THROWS_EXCEPTION(DbError, ds->Append());
    }

    void listenersSeeScrollsAndChanges()
    {
        auto ds = people();
        QList<DataSet::Event> events;
        // The listener receives each event and an int it ignores here; AddListener returns the id
        // that RemoveListener needs.
        const int id = ds->AddListener([&](DataSet::Event e, int) { events << e; });
        ds->Next();
        ds->FieldByName(QStringLiteral("vName")).SetValue(QStringLiteral("x"));
        ds->Post();
        // One scroll and one posted edit give exactly these two events. The SetValue before Post
        // raises nothing of its own here.
        QCOMPARE(events, QList<DataSet::Event>({DataSet::Event::Scrolled, DataSet::Event::RecordChanged}));
        events.clear();
        // While controls are disabled, nothing is sent; EnableControls then sends a single Reset
        // in place of the suppressed scroll and delete.
        ds->DisableControls();
        ds->Next();
        ds->Delete();
        QVERIFY(events.isEmpty());
        ds->EnableControls();
        QCOMPARE(events, QList<DataSet::Event>({DataSet::Event::Reset}));
        // After removal, the First call reaches no listener, so the list still holds only the
        // Reset.
        ds->RemoveListener(id);
        ds->First();
        QCOMPARE(events.size(), 1);
    }

    void largeDatasetStaysUsable()
    {
        // 100,000 rows x 20 columns: loading, walking, deleting from the middle and sorting.
        DataSet ds;
        QList<FieldDef> defs;
        for (int f = 0; f < 20; ++f)
            defs.append({QStringLiteral("c%1").arg(f), f == 0 ? FieldType::Integer : FieldType::String});
        ds.BeginLoad(defs);
        for (int r = 0; r < 100000; ++r) {
            QVariantList row;
            row.reserve(20);
            row << r;
            for (int f = 1; f < 20; ++f)
                row << QStringLiteral("v%1").arg(f);
            ds.LoadRow(std::move(row));
        }
        ds.EndLoad();
        qint64 sum = 0;
        const Field &c0 = ds.FieldByName(QStringLiteral("C0"));
        for (ds.First(); !ds.Eof(); ds.Next())
            sum += c0.AsInteger();
        // The sum of 0..99999 is 99999 × 100000 / 2 = 4,999,950,000, which exceeds 32 bits; this
        // is why sum and the expected value are qint64.
        QCOMPARE(sum, qint64(99999) * 100000 / 2);
        // Record 50001 holds c0 = 50000. Each delete removes the current row and moves on, so 1000
        // deletes remove c0 50000 through 50999 and leave the cursor on 51000.
        ds.SetRecNo(50001);
        for (int i = 0; i < 1000; ++i)
            ds.Delete();
        QCOMPARE(ds.RecordCount(), 99000);
        QCOMPARE(c0.AsInteger(), 51000);
        QCOMPARE(ds.PendingChanges().size(), 1000);
        // Committing clears the 1000 pending deletes before the descending sort on c0 puts 99999
        // first.
        ds.CommitChanges();
        ds.Sort(0, false);
        QCOMPARE(ds.Value(0, 0).toLongLong(), 99999);
    }

    void modelShowsCaptionsEditsAndSorts()
    {
        auto ds = people();
        DataSetModel model(ds.get());
        // A header caption can come from the field's display label or from the model's own caption
        // map; the model looks up the name given to setCaption regardless of case.
        ds->FieldByName(QStringLiteral("fSalary")).SetDisplayLabel(QStringLiteral("工资"));
        model.setCaption(QStringLiteral("vname"), QStringLiteral("姓名"));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.columnCount(), 4);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("姓名"));
        QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("工资"));
        QCOMPARE(model.data(model.index(0, 3)).toString(), QStringLiteral("2020-01-02"));

        // A read-only model refuses setData until setEditable(true).
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("x")));
        model.setEditable(true);
        QVERIFY(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // An accepted edit emits dataChanged once and marks the row Modified in the dataset
        // underneath.
        QVERIFY(model.setData(model.index(1, 1), QStringLiteral("改名")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(ds->RowStatus(1), DataSet::RowState::Modified);
        // Text that cannot become an integer is refused, and the row keeps iNo 2.
        QVERIFY(!model.setData(model.index(1, 0), QStringLiteral("not a number")));
        QCOMPARE(ds->Value(1, 0).toLongLong(), 2);

        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Sorting through the model resets it rather than moving rows; descending by iNo puts 3
        // first.
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("3"));

        // Hiding a field drops its column from the model. A posted append adds a row, so the model
        // shows 4 rows and 3 columns.
        ds->FieldByName(QStringLiteral("iNo")).SetVisible(false);
        ds->Append();
        ds->Post();
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.columnCount(), 3);
    }
};

QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
