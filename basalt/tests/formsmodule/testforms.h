/*
 * Sets up the test table and its registry rows, and builds the shared edit controls whose "column"
 * property (or "Hint" for the memo) names their database column. It also shares two validation
 * checks among forms of different base classes. Each form sets MenuPath and DocKind before handing
 * over to its base class's initialisation.
 */
#pragma once

// Forms derived from each framework base form, as a module would write them, over one test
// table. Used by the forms tests in-process and by the test module for the batch runner.

#include "basalt/clientutils.h"
#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/forms/wcentrefm.h"
#include "basalt/forms/weditorflowfm.h"
#include "basalt/forms/weditorfm.h"
#include "basalt/forms/wlisteditfm.h"
#include "basalt/forms/wlistfm.h"
#include "basalt/widgets/datetimeedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>

namespace tavro::testforms {

// Kind is the key of the document-kind, numbering and caption rows written by createTables.
inline const QString Kind = QStringLiteral("测试单据");
inline const QString Table = QStringLiteral("Test_Order");

// The test table, its document kind, numbering and captions.
inline void createTables(IConnection &c)
{
    // The dialect supplies column types and the auto-increment key syntax of the connected
    // database.
    const Dialect &d = c.dialect();
    const QList<QPair<QString, QString>> columns{
        {QStringLiteral("vCode"), d.columnType(FieldType::String, 30)},
        {QStringLiteral("vTopic"), d.columnType(FieldType::String, 100)},
        {QStringLiteral("vKind"), d.columnType(FieldType::String, 50)},
        {QStringLiteral("fAmount"), d.columnType(FieldType::Float)},
        {QStringLiteral("dDate"), d.columnType(FieldType::Date)},
        {QStringLiteral("bUrgent"), d.columnType(FieldType::Boolean)},
        {QStringLiteral("vLevel"), d.columnType(FieldType::String, 20)},
        {QStringLiteral("vMemo"), d.columnType(FieldType::Memo)},
        {QStringLiteral("vCreator"), d.columnType(FieldType::String, 50)},
        {QStringLiteral("vSignState"), d.columnType(FieldType::String, 20)},
        {QStringLiteral("vSigner"), d.columnType(FieldType::String, 50)},
        {QStringLiteral("dSignDate"), d.columnType(FieldType::DateTime)}};
    // IF NOT EXISTS keeps existing rows. The registry rows below are deleted and reinserted, so
    // repeated calls never duplicate them.
    QString ddl = QStringLiteral("CREATE TABLE IF NOT EXISTS Test_Order (") + d.autoKeyColumn(QStringLiteral("iNo"));
    for (const auto &[name, type] : columns)
        ddl += QStringLiteral(", ") + name + QLatin1Char(' ') + type;
    c.ExecSQL(ddl + QLatin1Char(')'));
    c.ExecSQL(QStringLiteral("DELETE FROM Sys_DocKind WHERE vDocKind = :k"), {{QStringLiteral("k"), Kind}});
    c.ExecSQL(QStringLiteral("INSERT INTO Sys_DocKind (vDocKind, vTable, vKeyField, vListTable, vCaption) "
                             "VALUES (:k, 'Test_Order', 'iNo', 'Test_Order', :k)"),
              {{QStringLiteral("k"), Kind}});
    c.ExecSQL(QStringLiteral("DELETE FROM Sys_Numbering WHERE vKind = :k"), {{QStringLiteral("k"), Kind}});
    // Numbering for this kind starts at 1 with prefix CS and width 4.
    c.ExecSQL(QStringLiteral("INSERT INTO Sys_Numbering (vKind, vPrefix, iNext, iWidth, vDateFormat) "
                             "VALUES (:k, 'CS', 1, 4, '')"),
              {{QStringLiteral("k"), Kind}});
    c.ExecSQL(QStringLiteral("DELETE FROM Sys_FieldCaption WHERE vTable = 'Test_Order'"));
    const QList<QPair<QString, QString>> captions{{QStringLiteral("iNo"), QStringLiteral("序号")},
                                                  {QStringLiteral("vCode"), QStringLiteral("编号")},
                                                  {QStringLiteral("vTopic"), QStringLiteral("主题")},
                                                  {QStringLiteral("fAmount"), QStringLiteral("金额")},
                                                  {QStringLiteral("vMemo"), QStringLiteral("NotVisible")}};
    for (const auto &[field, caption] : captions)
        c.ExecSQL(QStringLiteral("INSERT INTO Sys_FieldCaption (vTable, vField, vCaption, bVisible) "
                                 "VALUES ('Test_Order', :f, :c, 1)"),
                  {{QStringLiteral("f"), field}, {QStringLiteral("c"), caption}});
}

// Frees the forms a test left open.
inline void closeForms()
{
    // Pointers are collected first and guarded by QPointer: a form deleted while another is freed
    // becomes null, and deleting null does nothing.
    QList<QPointer<QWidget>> forms;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parentWidget() && dynamic_cast<TWBaseFm *>(w))
            forms << w;
    for (const QPointer<QWidget> &w : forms)
        delete w.data();
}

// The edit controls shared by the editors: one of each kind the framework binds.
inline void buildOrderControls(QWidget *page)
{
    auto *form = new QFormLayout(page);
    // Sets the object name and the "column" property, and returns the widget so it can go straight
    // into addRow.
    auto bind = [](QWidget *w, const char *name, const char *column) {
        w->setObjectName(QString::fromLatin1(name));
        w->setProperty("column", QString::fromLatin1(column));
        return w;
    };
    form->addRow(QStringLiteral("主  题"), bind(new QLineEdit(page), "EditTopic", "vTopic"));
    auto *kind = new QComboBox(page);
    form->addRow(QStringLiteral("类  别"), bind(kind, "ComboKind", "vKind"));
    form->addRow(QStringLiteral("金  额"), bind(new QLineEdit(page), "EditAmount", "fAmount"));
    auto *date = new TDateTimeEdit(page);
    date->SetFormat(QStringLiteral("yyyy-MM-dd"));
    form->addRow(QStringLiteral("日  期"), bind(date, "DateOrder", "dDate"));
    auto *urgent = new QCheckBox(QStringLiteral("加急"), page);
    form->addRow(QString(), bind(urgent, "CheckUrgent", "bUrgent"));
    auto *level = new QGroupBox(QStringLiteral("级别"), page);
    // The group is bound to vLevel; its radio buttons get only object names.
    bind(level, "GroupLevel", "vLevel");
    level->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *levelLayout = new QHBoxLayout(level);
    for (const auto &[name, caption] : {std::pair{"RadioLevel1", "普通"}, std::pair{"RadioLevel2", "重要"}}) {
        auto *radio = new QRadioButton(QString::fromUtf8(caption), level);
        radio->setObjectName(QString::fromLatin1(name));
        levelLayout->addWidget(radio);
    }
    levelLayout->addStretch(1);
    form->addRow(level);
    // A memo naming its column in the designer's hint, as carried-over forms do.
    auto *memo = new QPlainTextEdit(page);
    memo->setObjectName(QStringLiteral("MemoText"));
    // The memo has no "column" property; its column is named only by the "Hint" property.
    memo->setProperty("Hint", QStringLiteral("vMemo"));
    memo->setMaximumHeight(80);
    form->addRow(QStringLiteral("备  注"), memo);
}

template <class Base>
bool checkOrderInput(Base *form)
{
    // "template" is needed because form has a dependent type. EditTopic must have been built by
    // buildOrderControls.
    auto *topic = form->template findChild<QLineEdit *>(QStringLiteral("EditTopic"));
    // A blank topic, spaces included, is refused with a warning and focus moves to the field.
    if (topic->text().trimmed().isEmpty()) {
        Dialogs::instance().warning(QStringLiteral("主题不能为空！"));
        topic->setFocus();
        return false;
    }
    return true;
}

template <class Base>
bool checkOrderDelete(Base *form)
{
    // Only amounts above 1000 block deletion; exactly 1000 may be deleted.
    if (form->DataSetMaster->FieldByName(QStringLiteral("fAmount")).AsFloat() > 1000) {
        Dialogs::instance().warning(QStringLiteral("金额超过1000的单据不能删除！"));
        return false;
    }
    return true;
}

class TTestOrderFm : public TWEditorFm {
public:
    TTestOrderFm()
    {
        setObjectName(QStringLiteral("TTestOrderFm"));
        buildOrderControls(TabSheetBase);
    }
    // Filled from vCode on each read, and set from the numbering at the first save.
    QString Code; // the number given at the first save

    void InitTBField() override
    {
        // Set before the base call so they are in place when it runs.
        MenuPath = QStringLiteral("测试单据.*单据");
        DocKind = Kind;
        TWEditorFm::InitTBField();
    }
    bool CheckInputData() override { return checkOrderInput(this); }
    // The base check runs first; the amount rule is asked only when the base allows the delete.
    bool CheckCanDelete() override { return TWEditorFm::CheckCanDelete() && checkOrderDelete(this); }
    void ReadMasterData() override
    {
        TWEditorFm::ReadMasterData();
        Code = DataSetMaster->FieldByName(QStringLiteral("vCode")).AsString();
    }
    void SaveMasterData() override
    {
        TWEditorFm::SaveMasterData();
        // A number is drawn only for a document not yet stored, so later saves keep the first
        // number.
        if (!DocExists) {
            Code = TClientUtils::GetReceiptNo(Connection(), DocKind);
            DataSetMaster->FieldByName(QStringLiteral("vCode")).SetValue(Code);
        }
    }
};

class TTestOrderListFm : public TWListFm {
public:
    TTestOrderListFm() { setObjectName(QStringLiteral("TTestOrderListFm")); }
    void InitData() override
    {
        MenuPath = QStringLiteral("测试单据.列表");
        DocKind = Kind;
        TWListFm::InitData();
        // The list opens its editor through the "TestOrder" link, the one the test module
        // registers for TTestOrderFm.
        EditorApplink = QStringLiteral("TestOrder");
        ListTable = Table;
        // iNo is the auto-increment key that createTables makes.
        ListKey = QStringLiteral("iNo");
    }
};

class TTestOrderListEditFm : public TWListEditFm {
public:
    TTestOrderListEditFm()
    {
        setObjectName(QStringLiteral("TTestOrderListEditFm"));
        buildOrderControls(TabSheetBase);
    }
    void InitTBField() override
    {
        MenuPath = QStringLiteral("测试单据.列表编辑");
        DocKind = Kind;
        TWListEditFm::InitTBField();
    }
    bool CheckInputData() override { return checkOrderInput(this); }
    bool CheckCanDelete() override { return TWListEditFm::CheckCanDelete() && checkOrderDelete(this); }
};

class TTestOrderFlowFm : public TWEditorFlowFm {
public:
    TTestOrderFlowFm()
    {
        setObjectName(QStringLiteral("TTestOrderFlowFm"));
        buildOrderControls(TabSheetBase);
    }
    void InitTBField() override
    {
        MenuPath = QStringLiteral("测试单据.*审批");
        DocKind = Kind;
        TWEditorFlowFm::InitTBField();
    }
    // This form overrides no delete check, so only the base class's rule applies.
    bool CheckInputData() override { return checkOrderInput(this); }
};

class TTestOrderCentreFm : public TWCentreFm {
public:
    TTestOrderCentreFm() { setObjectName(QStringLiteral("TTestOrderCentreFm")); }
    void InitData() override
    {
        MenuPath = QStringLiteral("测试单据.中心");
        DocKind = Kind;
        // The centre reads its entries from section TestItems of TestCentre.ini.
        IniFileName = QStringLiteral("TestCentre.ini");
        IniSection = QStringLiteral("TestItems");
        TWCentreFm::InitData();
    }
};

} // namespace tavro::testforms
