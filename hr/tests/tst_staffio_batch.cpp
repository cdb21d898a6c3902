// The built host program in batch mode with the built Staffio module on a demo database it made
// itself: the entries it lists, an employee, a contract for that employee and an address-list
// entry created by control names and read back from the database, and links that name nothing.

#include "hostprogram.h"

#include "basalt/connection.h"
#include "basalt/dataset.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavro;

// Test slots run in the order they are declared and all share one demo database. Later checks
// depend on earlier ones, such as the next employee code or the contract count.
class TestStaffioBatch : public QObject {
    Q_OBJECT

private:
    // The directory holds the database file and is also the client folder for every host run. It
    // is removed together with the test object.
    QTemporaryDir m_dir;
    QString m_db;
    std::unique_ptr<test::HostProgram> m_host;

    // Runs the host in batch mode on the shared database, signed in as wangfang. Steps alternate
    // flags and their arguments, and the result lines collect what --get and the dialogs print.
    test::HostRun asWangFang(const QStringList &steps)
    {
        return m_host->batch(m_db, m_dir.path(), steps, QStringLiteral("wangfang"), QStringLiteral("123456"));
    }
    // Opens a new connection on each call, so it reads what the separate host process has
    // committed. Returns the first row as column name to value, or an empty map when there is no
    // row.
    QVariantMap row(const QString &sql, const QVariantMap &params = {})
    {
        auto c = SqlConnection::open(m_db);
        const auto rows = c->OpenQuery(sql, params);
        QVariantMap values;
        if (!rows->IsEmpty())
            for (int i = 0; i < rows->FieldCount(); ++i)
                values.insert(rows->FieldAt(i).FieldName(), rows->FieldAt(i).Value());
        return values;
    }

private slots:
    void initTestCase()
    {
        const QString build = qEnvironmentVariable("TAVRO_BUILD_DIR");
        // Both the host program and the module library must exist, because every test drives them
        // as a separate process.
        QVERIFY2(QFile::exists(test::HostProgram::path()), "the host program is built with the tests");
        QVERIFY(QFile::exists(build + QStringLiteral("/bin/modules/libStaffio.so")));
        m_host = std::make_unique<test::HostProgram>(m_dir.path());
        m_db = QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("demo.sqlite"));
        // --init --demo builds the demo company into the database file; the later tests need it in
        // place.
        QCOMPARE(m_host->run({QStringLiteral("--db"), m_db, QStringLiteral("--init"), QStringLiteral("--demo")}).exitCode, 0);
    }

    void registeredEntries()
    {
        const test::HostRun r = m_host->run({QStringLiteral("--list-links")});
        QCOMPARE(r.exitCode, 0);
        // Only the presence of these lines is checked, so entries not listed here, such as the
        // notice and workflow ones, may also appear.
        for (const char *line : {"行政.员工中心\tHREmployeeCentre\tTHR_EmpCentreFm", "行政.*员工\tHREmployee\tTFmEmployee",
                                 "行政.通讯录\tHRAddresslist\tTHR_AddresslistFM", "行政.劳动合同\tHRContractList\tTFmHRContractList",
                                 "行政.*合同\tHRContract\tTFmHRContract", "业务.短信\tHRSMS\tTHR_SMSFm"})
            QVERIFY2(r.hasLine(QString::fromUtf8(line)), line);
    }

    // An employee, a contract for them and an address-list entry, each typed into its form.
    void createAndReadBack()
    {
        // Controls are named as in the form. The department is typed as "code|name", and "12,500"
        // includes a group separator that is read back as 12500 further down. The single expected
        // output line shows that the save printed no warning.
        test::HostRun r = asWangFang({"--open", "app://HREmployee", "--click", "BtnNew", "--set", "EditName=批处理员工",
                                      "--set", "TreeComboDepart=0105|技术部", "--set", "rbSex2=true", "--set",
                                      "DateBirth=1990-05-06", "--set", "ComboKind=技术", "--set", "EditSalary=12,500",
                                      "--set", "EditMobile=13700000001", "--click", "BtnSave", "--get", "BtnEdit.enabled"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines, QStringList{QStringLiteral("BtnEdit.enabled=true")});
        const QVariantMap employee = row(QStringLiteral("SELECT iCustomerNo, vCode, vSex, vDepartCode, vDepartment, dBirthday, "
                                                        "vKind, fSalary FROM HR_Employee WHERE vCustomerName = '批处理员工'"));
        QVERIFY(!employee.isEmpty());
        // This is the code given at the first save. It holds only while no earlier test in this
        // run has added an employee to the demo data.
        QCOMPARE(employee.value("vCode").toString(), QStringLiteral("YG0033"));
        // Checking rbSex2 stores the second sex value, not a flag.
        QCOMPARE(employee.value("vSex").toString(), QStringLiteral("女"));
        QCOMPARE(employee.value("vDepartCode").toString(), QStringLiteral("0105"));
        QCOMPARE(employee.value("vDepartment").toString(), QStringLiteral("技术部"));
        QCOMPARE(employee.value("dBirthday").toDate(), QDate(1990, 5, 6));
        QCOMPARE(employee.value("vKind").toString(), QStringLiteral("技术"));
        QCOMPARE(employee.value("fSalary").toDouble(), 12500.0);
        const QString number = employee.value("iCustomerNo").toString();

        // Read back through the editor: the age beside the birthday.
        r = asWangFang({"--open", "app://HREmployee?KeyField=" + number, "--get", "EditAge", "--get", "TreeComboDepart"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines, (QStringList{QStringLiteral("EditAge=%1").arg(QDate::currentDate().year() - 1990),
                                       QStringLiteral("TreeComboDepart=0105|技术部")}));

        // The iCustomerNo link preselects the employee, and ComboCustomer is read before anything
        // is set, so it shows "number|name".
        r = asWangFang({"--open", "app://HRContract?iCustomerNo=" + number, "--get", "ComboCustomer", "--set",
                        "ComboBoxvContractName=劳动合同", "--set", "ComboBoxvContractKind=固定期限", "--set",
                        "DateStart=2025-03-01", "--set", "DateEnd=2028-02-28", "--set", "EditfTimeLimit=3", "--click",
                        "BtnSave"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines, QStringList{QStringLiteral("ComboCustomer=%1|批处理员工").arg(number)});
        const QVariantMap contract = row(QStringLiteral("SELECT vCode, vDepartment, vCustomerName, dEndDate, fTimeLimit "
                                                        "FROM HR_Contract WHERE iCustomerNo = :n"),
                                         {{QStringLiteral("n"), number.toInt()}});
        // Only the HT prefix of the generated contract code is fixed. Department and name are
        // copied over from the employee.
        QVERIFY(contract.value("vCode").toString().startsWith(QStringLiteral("HT")));
        QCOMPARE(contract.value("vDepartment").toString(), QStringLiteral("技术部"));
        QCOMPARE(contract.value("vCustomerName").toString(), QStringLiteral("批处理员工"));
        QCOMPARE(contract.value("dEndDate").toDate(), QDate(2028, 2, 28));
        QCOMPARE(contract.value("fTimeLimit").toDouble(), 3.0);

        r = asWangFang({"--open", "app://HRAddresslist", "--click", "BtnNew", "--set", "EditCompany=批处理公司", "--set",
                        "EditMobile=13700000002", "--set", "EditContact=钱七", "--click", "BtnSave"});
        QCOMPARE(r.exitCode, 0);
        // No output lines means the save printed no warning.
        QCOMPARE(r.lines, QStringList());
        QCOMPARE(row(QStringLiteral("SELECT vContact, vMobile FROM HR_AddressList WHERE vCompany = '批处理公司'")),
                 (QVariantMap{{"vContact", QStringLiteral("钱七")}, {"vMobile", QStringLiteral("13700000002")}}));
    }

    // liuyang publishes a notice of a kind with sign-off; its signer wangfang opens it, which
    // marks her as a reader, and confirms it.
    void publishAndSignOff()
    {
        // liuyang publishes so that wangfang, the signer, is a different user. The disabled Save
        // button afterwards shows the notice was stored and is no longer being edited.
        test::HostRun r = m_host->batch(m_db, m_dir.path(),
                                        {"--open", "app://HRNotice", "--set", "ComboboxKind=通知",
                                         "--set", "EditTopic=批处理公告", "--set", "RichEditText=请各部门周五前提交总结。",
                                         "--click", "BtnSave", "--get", "BtnSave.enabled"},
                                        QStringLiteral("liuyang"), QStringLiteral("123456"));
        QVERIFY2(r.exitCode == 0, qPrintable(r.lines.join(QLatin1Char('|'))));
        QCOMPARE(r.lines, QStringList{QStringLiteral("BtnSave.enabled=false")});
        const QVariantMap published = row(QStringLiteral("SELECT iNo, vUserName, bSign, iLimitDays, vSignState FROM HR_Notice "
                                                         "WHERE vTopic = '批处理公告'"));
        QCOMPARE(published.value("vUserName").toString(), QStringLiteral("liuyang"));
        QVERIFY(published.value("bSign").toBool());
        // The sign-off flag and the 7-day limit come from the chosen kind in the demo data, not
        // from any step here. The sign state stays empty until someone signs.
        QCOMPARE(published.value("iLimitDays").toInt(), 7);
        QVERIFY(published.value("vSignState").toString().isEmpty());
        const QString number = published.value("iNo").toString();

        // The steps after the click name the sign-off dialog's controls: they fill and close it,
        // then the last step reads the form again.
        r = asWangFang({"--open", "app://HRNotice?KeyField=" + number, "--get", "BtnSign.visible", "--click", "BtnSign",
                        "--get", "TeRadioButton1.checked", "--set", "RichEditNotion=同意发布，请各部门落实。",
                        "--click", "SpeedButtonOK", "--get", "BtnSign.visible"});
        QCOMPARE(r.exitCode, 0);
        // The "dialog:" line is printed when the sign-off dialog opens. The first radio button
        // starts checked, and the Sign button is still visible after the dialog closes.
        QCOMPARE(r.lines, (QStringList{QStringLiteral("BtnSign.visible=true"), QStringLiteral("dialog: 公告审批"),
                                       QStringLiteral("TeRadioButton1.checked=true"), QStringLiteral("BtnSign.visible=true")}));
        const QVariantMap signedOff = row(QStringLiteral("SELECT vSignState, vSigner, dSignDate, vReader, vNotion FROM HR_Notice WHERE iNo = :n"),
                                          {{QStringLiteral("n"), number.toInt()}});
        // Opening the notice records wangfang as reader, and confirming records her as signer
        // along with a sign date and the typed opinion.
        QCOMPARE(signedOff.value("vSignState").toString(), QStringLiteral("已确认"));
        QCOMPARE(signedOff.value("vSigner").toString(), QStringLiteral("wangfang"));
        QVERIFY(signedOff.value("dSignDate").toDateTime().isValid());
        QCOMPARE(signedOff.value("vReader").toString(), QStringLiteral("wangfang"));
        QCOMPARE(signedOff.value("vNotion").toString(), QStringLiteral("同意发布，请各部门落实。"));

        // Cancelled in the dialog: nothing changes.
        r = asWangFang({"--open", "app://HRNotice?KeyField=" + number, "--click", "BtnSign", "--click", "TeRadioButton3",
                        "--click", "SpeedButtonCancel"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(row(QStringLiteral("SELECT vSignState FROM HR_Notice WHERE iNo = :n"), {{QStringLiteral("n"), number.toInt()}})
                     .value("vSignState").toString(),
                 QStringLiteral("已确认"));
    }

    void badLinksChangeNothing()
    {
        // The contract count is taken once before all the bad runs below and compared once after
        // them.
        const int before = row(QStringLiteral("SELECT COUNT(*) AS n FROM HR_Contract")).value("n").toInt();
        for (const auto &[link, message] :
             {std::pair{"app://HRContract?KeyField=999999", "warning: 记录不存在或已被删除！"},
              std::pair{"app://HRContract?iCustomerNo=abc", "warning: 员工不存在或已被删除：abc"}}) {
            // A missing record number and a non-numeric employee number each give exactly one
            // warning line, yet the host still exits with 0.
            const test::HostRun r = asWangFang({"--open", QString::fromUtf8(link)});
            QCOMPARE(r.exitCode, 0);
            QCOMPARE(r.lines, QStringList{QString::fromUtf8(message)});
        }
        // A company made only of spaces counts as blank, so the save is refused even though a
        // mobile number is given.
        const test::HostRun refused = asWangFang({"--open", "app://HRAddresslist", "--click", "BtnNew", "--set",
                                                  "EditCompany=  ", "--set", "EditMobile=1", "--click", "BtnSave"});
        QCOMPARE(refused.lines, QStringList{QStringLiteral("warning: 公司未填写")});
        QCOMPARE(row(QStringLiteral("SELECT COUNT(*) AS n FROM HR_Contract")).value("n").toInt(), before);
    }
};

QTEST_MAIN(TestStaffioBatch)
#include "tst_staffio_batch.moc"
