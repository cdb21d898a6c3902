// The parameter dialog: which lists cover a report's parameters, what each kind of parameter
// stores, and the layout the dialog builds.

#include "reportfixture.h"

#include "basalt/dialogs.h"
#include "basalt/widgets/editinterface.h"
#include "tavro/report/editorfactory.h"
#include "tavro/report/exreport.h"
#include "tavro/report/inputpara.h"
#include "tavro/report/reporterror.h"

#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QtTest>

using namespace tavro;

namespace {

// Closes every modal run with Cancel (the window's close box behaves the same).
class CancellingDialogs : public BatchDialogs {
public:
    // Lets the base recorder handle the run first, so the dialog's title is still logged and
    // dialogShown finds it. Then it rejects the dialog and reports Rejected, whatever the base
    // returned.
    int execModal(QDialog &dialog) override
    {
        BatchDialogs::execModal(dialog);
        dialog.reject();
        return QDialog::Rejected;
    }
};

// Builds a definition with a [REPPARA] section header and one line per parameter, ending in a
// newline. An empty list gives the header alone, which is how the rows with no parameters are
// made.
QString definition(const QStringList &paramLines)
{
    return QStringLiteral("[REPPARA]\n") + paramLines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Reads each parameter's stored Value by index, so the expected lists follow the order of the
// definition lines.
QStringList values(const TExReport &report)
{
    QStringList out;
    for (int i = 0; i < report.ParamCount(); ++i)
        out << report.GetParam(i).Value;
    return out;
}

// Recognises the parameter dialog by its title line in the recorder's log. It is the same title
// that layoutOfFiveParameters checks as the window title.
bool dialogShown(const BatchDialogs &dialogs)
{
    return dialogs.lines().contains(QStringLiteral("dialog: 请输入参数"));
}

} // namespace

class TestPrintParams : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the definition lines, the link's parameter list, whether the dialog appears,
    // and the values stored afterwards. The dialog depends on the count of entries, not their
    // names: "list too short" (one entry for two parameters) shows it, while "counted, not
    // matched" (two unknown names) does not, and neither unknown value is applied, so A and B keep
    // da and db.
    void askParams_data()
    {
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("paras");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QStringList>("expected");

        const QStringList ab{QStringLiteral("A=甲 TEXT DEFAULT=da"), QStringLiteral("B=乙 TEXT DEFAULT=db")};
        QTest::newRow("no parameters, no list") << QStringList() << QString() << false << QStringList();
        // With no parameters at all, any non-empty list still brings up the dialog.
        QTest::newRow("no parameters, a list") << QStringList() << QStringLiteral("X=1") << true << QStringList();
        QTest::newRow("list covers both") << ab << QStringLiteral("A=1;B=2") << false << QStringList{"1", "2"};
        QTest::newRow("names compare without case") << ab << QStringLiteral("b=2;a=1") << false << QStringList{"1", "2"};
        QTest::newRow("list too short") << ab << QStringLiteral("A=1") << true << QStringList{"1", "db"};
        QTest::newRow("counted, not matched") << ab << QStringLiteral("X=1;Y=2") << false << QStringList{"da", "db"};
        // An entry present but empty counts toward the total and falls back to the parameter's
        // default.
        QTest::newRow("empty value takes the default") << ab << QStringLiteral("A=;B=2") << false
                                                       << QStringList{"da", "2"};
        QTest::newRow("trailing separator adds no entry") << ab << QStringLiteral("A=1;B=2;") << false
                                                          << QStringList{"1", "2"};
        // A date written with one-digit month and day is stored zero-padded, e.g. 2011-5-1 becomes
        // 2011-05-01.
        QTest::newRow("date written short") << QStringList{QStringLiteral("D=日期 DATE")} << QStringLiteral("D=2011-5-1")
                                            << false << QStringList{"2011-05-01"};
        // A DATE parameter with exactly this caption is stored one day later: 2011-05-31 becomes
        // 2011-06-01, and 2011-12-31 rolls into the next year as 2012-01-01.
        QTest::newRow("end date means the day after")
            << QStringList{QStringLiteral("E=截止日期 DATE")} << QStringLiteral("E=2011-05-31") << false
            << QStringList{"2011-06-01"};
        QTest::newRow("end date at the end of a year")
            << QStringList{QStringLiteral("E=截止日期 DATE")} << QStringLiteral("E=2011-12-31") << false
            << QStringList{"2012-01-01"};
        QTest::newRow("only the exact caption moves")
            << QStringList{QStringLiteral("E=截止日期2 DATE")} << QStringLiteral("E=2011-05-31") << false
            << QStringList{"2011-05-31"};
        // The empty link value takes the TIME default, and 24:00 is stored as 23:59.
        QTest::newRow("24:00 is the last minute") << QStringList{QStringLiteral("T=时间 TIME DEFAULT=24:00")}
                                                  << QStringLiteral("T=") << false << QStringList{"23:59"};
        // A NUMBER value is stored as typed; surrounding spaces are not trimmed.
        QTest::newRow("plain value as typed") << QStringList{QStringLiteral("N=数量 NUMBER")}
                                              << QStringLiteral("N= 12 ") << false << QStringList{" 12 "};
    }

    // Every row expects AskParams to return true, even where the dialog is shown, so the recorders
    // installed by test::Recorders confirm the dialog's modal run.
    void askParams()
    {
        QFETCH(QStringList, params);
        QFETCH(QString, paras);
        QFETCH(bool, shown);
        QFETCH(QStringList, expected);
        test::Recorders rec;
        TExReport report;
        test::loadDefinition(report, definition(params));

        QVERIFY(report.AskParams(paras));
        QCOMPARE(dialogShown(*rec.dialogs), shown);
        QCOMPARE(values(report), expected);
    }

    // Cancelling still stores what the dialog holds, but the report must not run.
    void cancelStoresButRefuses()
    {
        // Installs the cancelling recorder directly instead of test::Recorders, so dialogShown
        // reads this object's log.
        auto *dialogs = new CancellingDialogs;
        dialogs->setEcho(false);
        Dialogs::install(dialogs);
        TExReport report;
        test::loadDefinition(report, definition({QStringLiteral("A=甲 TEXT DEFAULT=da"), QStringLiteral("B=乙 TEXT")}));

        // Trace: one entry for two parameters, so the dialog shows. A takes 1 from the link and B,
        // with no default, stays empty. Cancel makes AskParams return false, yet both values are
        // still stored.
        QVERIFY(!report.AskParams(QStringLiteral("A=1")));
        QVERIFY(dialogShown(*dialogs));
        QCOMPARE(values(report), (QStringList{"1", ""}));
    }

    // A date that does not read ends the run with a message naming it, whether the link or the
    // template's default gave it; the report does not run for an empty or stale date.
    void invalidDateEndsTheRun_data()
    {
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("paras");
        QTest::addColumn<QString>("message");
        QTest::newRow("word in the link") << QStringList{QStringLiteral("D=日期 DATE")} << QStringLiteral("D=明天")
                                          << QStringLiteral("报表参数日期无效：明天");
        // The list covers both parameters, so no dialog is needed; the impossible date still ends
        // the run, so the check does not depend on the dialog.
        QTest::newRow("impossible day, dialog not needed")
            << QStringList{QStringLiteral("D=日期 DATE"), QStringLiteral("X=其他 TEXT")}
            << QStringLiteral("D=2015-02-30;X=1") << QStringLiteral("报表参数日期无效：2015-02-30");
        // The message carries the end date as written, not moved a day.
        QTest::newRow("end date") << QStringList{QStringLiteral("E=截止日期 DATE")} << QStringLiteral("E=2015-13-01")
                                  << QStringLiteral("报表参数日期无效：2015-13-01");
        // The TIME default is checked too, and its failure uses the same message as an invalid
        // date.
        QTest::newRow("time from the default") << QStringList{QStringLiteral("T=时间 TIME DEFAULT=25:99")}
                                               << QString() << QStringLiteral("报表参数日期无效：25:99");
    }

    void invalidDateEndsTheRun()
    {
        QFETCH(QStringList, params);
        QFETCH(QString, paras);
        QFETCH(QString, message);
        test::Recorders rec;
        TExReport report;
        test::loadDefinition(report, definition(params));
        // AskParams must throw ReportError; returning normally reaches QFAIL.
        try {
            report.AskParams(paras);
            QFAIL("the run went on");
        } catch (const ReportError &e) {
            QCOMPARE(e.message(), message);
        }
    }

    // An end date left empty cannot be moved a day: the run ends with a message, not a bogus date.
    void emptyEndDateEndsTheRun()
    {
        // The empty link gives no entries for two parameters, so the dialog runs and the recorder
        // confirms it; the empty end date then throws.
        test::Recorders rec;
        TExReport report;
        test::loadDefinition(report, definition({QStringLiteral("E=截止日期 DATE"), QStringLiteral("X=其他 TEXT")}));
        QVERIFY_THROWS_EXCEPTION(ReportError, report.AskParams(QString()));
    }

    // Class names are matched without regard to case ("trzcombobox"). The expected control name is
    // the kind's prefix joined to the name later given by SetControlName; TRzMemo is not a known
    // class.
    void editorFactory_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("control");
        QTest::newRow("edit") << QStringLiteral("TRzEdit") << QStringLiteral("EDT_X");
        QTest::newRow("combo, other case") << QStringLiteral("trzcombobox") << QStringLiteral("COMBO_X");
        QTest::newRow("date") << QStringLiteral("TRzDateTimeEdit") << QStringLiteral("DTP_X");
        QTest::newRow("lookup") << QStringLiteral("TRzKELSuperEdit") << QStringLiteral("SEDT_X");
        QTest::newRow("unknown") << QStringLiteral("TRzMemo") << QString();
    }

    // An unknown class name is shown to the user and makes no editor.
    void editorFactory()
    {
        QFETCH(QString, className);
        QFETCH(QString, control);
        test::Recorders rec;
        QWidget parent;
        const std::unique_ptr<TEditInterface> editor = TEditorFactory::CreateEditor(QString(), className, &parent);
        // For an unknown class: no editor, exactly one info line naming the class, and nothing
        // left behind as a child of the parent.
        if (control.isEmpty()) {
            QVERIFY(!editor);
            QCOMPARE(rec.dialogs->lines(), QStringList{QStringLiteral("info: ") + className});
            QCOMPARE(parent.children().size(), 0);
            return;
        }
        QVERIFY(editor);
        // SetControlName names both widgets: the control gets the kind's prefix (EDT_X) and the
        // label gets LB_X.
        editor->SetControlName(QStringLiteral("X"));
        QCOMPARE(editor->GetControl()->objectName(), control);
        QCOMPARE(editor->GetControl()->parentWidget(), &parent);
        QCOMPARE(editor->GetLabel()->objectName(), QStringLiteral("LB_X"));
    }

    void layoutOfFiveParameters()
    {
        test::Recorders rec;
        TExReport report;
        // Five parameters of the kinds TEXT, DATE, TIME, NUM and TEXT; the last one is named PR
        // and has a default.
        test::loadDefinition(report, definition({QStringLiteral("A=一 TEXT"), QStringLiteral("B=二 DATE DEFAULT=2011-05-01"),
                                                 QStringLiteral("C=三 TIME DEFAULT=08:30"), QStringLiteral("D=四 NUM"),
                                                 QStringLiteral("PR=五 TEXT DEFAULT=固定")}));
        TfrmInputPara dialog;
        dialog.Report = &report;
        // The test expects BuildEditors to return false for an empty list.
        QVERIFY(!dialog.BuildEditors(QString()));

        QCOMPARE(dialog.windowTitle(), QStringLiteral("请输入参数"));
        // The dialog is 50 pixels taller than its scroll box: 200 and 250.
        QCOMPARE(dialog.ScrollBox->height(), 200);
        QCOMPARE(dialog.height(), 250);
        QCOMPARE(int(dialog.Editors.size()), 5);
        // DATE and TIME both get date-time controls (DTP_); TEXT and NUM get plain edits (EDT_).
        // The editors are named Com0 to Com4 in definition order.
        const QStringList controls{"EDT_Com0", "DTP_Com1", "DTP_Com2", "EDT_Com3", "EDT_Com4"};
        for (int k = 0; k < 5; ++k) {
            TEditInterface &editor = *dialog.Editors[k].second;
            QCOMPARE(dialog.Editors[k].first, QStringLiteral("Com%1").arg(k));
            QCOMPARE(editor.GetControl()->objectName(), controls[k]);
            QCOMPARE(editor.GetLabel()->objectName(), QStringLiteral("LB_Com%1").arg(k));
            // Row k puts its label at x 20, y 30k+30, and its control at x 130, five pixels
            // higher, with width 120. For k = 4 that is label y 150 and control y 145.
            QCOMPARE(editor.GetLabel()->pos(), QPoint(20, 30 * k + 30));
            QCOMPARE(editor.GetControl()->pos(), QPoint(130, 30 * k + 25));
            QCOMPARE(editor.GetControl()->width(), 120);
            QCOMPARE(editor.GetControl()->parentWidget(), dialog.ScrollBox);
        }
        // A label shows the parameter's caption followed by a colon and two spaces.
        QCOMPARE(dialog.Editors[0].second->GetLabel()->text(), QStringLiteral("一:  "));
        QCOMPARE(dialog.Editors[1].second->GetValue(), QStringLiteral("2011-05-01"));
        QCOMPARE(dialog.Editors[2].second->GetValue(), QStringLiteral("08:30"));
        // The parameter named PR shows its value but cannot be changed.
        QCOMPARE(dialog.Editors[4].second->GetValue(), QStringLiteral("固定"));
        QVERIFY(!dialog.Editors[4].second->GetControl()->isEnabled());
        // D is the enabled counterpart, showing that only PR is locked.
        QVERIFY(dialog.Editors[3].second->GetControl()->isEnabled());
    }
};

QTEST_MAIN(TestPrintParams)
#include "tst_print_params.moc"
