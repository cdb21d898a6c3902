/*
 * Builds the client-update dialog and carries out the link actions it is opened with. ApplinkInit
 * reads KeyField and Action: Open and Edit load a Sys_ClientUpdate row into the fields, Delete
 * removes the row without showing the dialog, and insert presets the date. The file button
 * remembers a chosen local file and shows only its name. OK then writes the fields as a new or
 * updated row and, when a file was chosen, stores its bytes in imgFile of that same row before
 * closing with Accepted.
 */
#include "tavro/document/docclientupdatefm.h"

#include "tavro/document/documentclient.h"

#include "basalt/clientutils.h"
#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dberror.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/widgets/buttonedit.h"
#include "basalt/widgets/datetimeedit.h"
#include "basalt/widgets/kelsuperedit.h"
#include "tavro/frame/applink.h"

#include <QAction>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavro {

TDocClientUpdateFm::TDocClientUpdateFm(QWidget *parent)
    : TApplinkForm(parent)
{
    setObjectName(QStringLiteral("DocClientUpdateFm"));
    setWindowTitle(QStringLiteral("客户端升级"));
    setModalForm(true);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    EditSubject = new QLineEdit(this);
    EditSubject->setObjectName(QStringLiteral("EditSubject"));
    KELMaskEdit1 = new TButtonEdit(this);
    KELMaskEdit1->setObjectName(QStringLiteral("KELMaskEdit1"));
    KELSuperEdit1 = new TKELSuperEdit(this);
    KELSuperEdit1->setObjectName(QStringLiteral("KELSuperEdit1"));
    // The list pairs iNo with vDepartment, but saving stores the picker's Text(), so the record
    // holds the department name, not its number.
    KELSuperEdit1->SetListSQL(QStringLiteral("select iNo,vDepartment from Dic_Department"));
    KELSuperEdit1->SetNumberField(QStringLiteral("iNo"));
    KELSuperEdit1->SetValueField(QStringLiteral("vDepartment"));
    DateTimePicker1 = new TDateTimeEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->SetFormat(QStringLiteral("YYYY-MM-DD hh:nn:ss"));
    EditMemo = new QLineEdit(this);
    EditMemo->setObjectName(QStringLiteral("EditMemo"));
    form->addRow(QStringLiteral("路  径"), EditSubject);
    form->addRow(QStringLiteral("文  件"), KELMaskEdit1);
    form->addRow(QStringLiteral("部  门"), KELSuperEdit1);
    form->addRow(QStringLiteral("日  期"), DateTimePicker1);
    form->addRow(QStringLiteral("备  注"), EditMemo);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SpeedButtonOK = new QPushButton(QStringLiteral("确 定"), this);
    SpeedButtonOK->setObjectName(QStringLiteral("SpeedButtonOK"));
    SpeedButtonCancel = new QPushButton(QStringLiteral("取 消"), this);
    SpeedButtonCancel->setObjectName(QStringLiteral("SpeedButtonCancel"));
    buttons->addWidget(SpeedButtonOK);
    buttons->addWidget(SpeedButtonCancel);
    layout->addLayout(buttons);

    // FormCreate: the picker reads its list through the module's connection.
    KELSuperEdit1->SetConnection(TDocumentClient::connection());
    // OK and the file button run through guarded; Cancel closes with Rejected and writes nothing.
    connect(KELMaskEdit1, &TButtonEdit::ButtonClick, this, [this] { guarded([this] { KELMaskEdit1ButtonClick(); }); });
    connect(SpeedButtonOK, &QPushButton::clicked, this, [this] { guarded([this] { SpeedButtonOKClick(); }); });
    connect(SpeedButtonCancel, &QPushButton::clicked, this, [this] { finishModal(QDialog::Rejected); });
}

TDocClientUpdateFm::~TDocClientUpdateFm() = default;

IConnection &TDocClientUpdateFm::connection() const
{
    // Every database step goes through here, so a missing module connection stops it with a
    // DbError before any field is read or written.
    IConnection *c = TDocumentClient::connection();
    if (!c)
        throw DbError(QStringLiteral("没有数据库连接"));
    return *c;
}

QString TDocClientUpdateFm::startFolder(const QString &clientFolder)
{
    // std::max keeps the length at zero for names shorter than four characters. Example:
    // "C:\Tavro\Bin\" has 13 characters, left(9) gives "C:\Tavro\".
    return clientFolder.left(std::max<qsizetype>(0, clientFolder.size() - 4));
}

void TDocClientUpdateFm::ApplinkInit(const QString &params, bool &show)
{
    const ApplinkParams p(params);
    m_recordKey = p.value(QStringLiteral("KeyField"));
    // Mode is reset first, so Open and any unknown Action leave the dialog read-only in View.
    m_mode = View;
    // Action is uppercased before comparing, so "EDIT", "Edit" and "edit" take the same branch.
    const QString action = p.value(QStringLiteral("Action")).toUpper();
    if (action == QLatin1String("DELETE")) {
        // Delete asks and acts before anything is loaded; show is false whatever the answer.
        DeleteUpdateRecord();
        show = false;
    } else if (action == QLatin1String("OPEN")) {
        LoadUpdateRecord();
        show = true;
    } else if (action == QLatin1String("EDIT")) {
        LoadUpdateRecord();
        m_mode = Edit;
        show = true;
    } else if (action == QLatin1String("INSERT")) {
        m_mode = New;
        DateTimePicker1->SetValue(QDateTime::currentDateTime());
    }
}

void TDocClientUpdateFm::LoadUpdateRecord()
{
    std::unique_ptr<DataSet> row = connection().NewDataSet();
    connection().OpenInto(*row,
                          QStringLiteral("SELECT vFilePath, vFileName, vDepartment, dFileDate, vMemo FROM Sys_ClientUpdate "
                                         "WHERE iNo = :k"),
                          {{QStringLiteral("k"), m_recordKey}});
    row->First();
    // With no row under the key the fields keep what they held.
    if (row->Eof())
        return;
    EditSubject->setText(row->FieldByName(QStringLiteral("vFilePath")).AsString());
    KELMaskEdit1->setText(row->FieldByName(QStringLiteral("vFileName")).AsString());
    const QString department = row->FieldByName(QStringLiteral("vDepartment")).AsString();
    // A stored department missing from the picker's list is still shown as plain text.
    if (!KELSuperEdit1->SelectByValue(department))
        KELSuperEdit1->SetText(department);
    DateTimePicker1->SetValue(row->FieldByName(QStringLiteral("dFileDate")).AsDateTime());
    EditMemo->setText(row->FieldByName(QStringLiteral("vMemo")).AsString());
}

void TDocClientUpdateFm::DeleteUpdateRecord()
{
    // Only the record goes: the stored name is no path on this workstation, and a file of that
    // name in some working folder is not the published file.
    if (!Dialogs::instance().question(QStringLiteral("确认要删除该文件吗?")))
        return;
    // Reached only after a yes; a no leaves the row, and the dialog stays hidden either way.
    connection().ExecSQL(QStringLiteral("DELETE FROM Sys_ClientUpdate WHERE iNo = :k"), {{QStringLiteral("k"), m_recordKey}});
}

void TDocClientUpdateFm::KELMaskEdit1ButtonClick()
{
    const QString chosen = Dialogs::instance().getOpenFileName(QStringLiteral("选择文件"),
                                                               startFolder(TDocumentClient::clientFolder()));
    // A cancelled choice keeps the earlier file and the name already shown.
    if (chosen.isEmpty())
        return;
    m_localFile = chosen;
    // Only the base name goes into the field and so into vFileName; the full path stays in
    // m_localFile for OK to read.
    KELMaskEdit1->setText(QFileInfo(chosen).fileName());
}

void TDocClientUpdateFm::SpeedButtonOKClick()
{
    IConnection &c = connection();
    if (m_mode == New)
        m_recordKey = QStringLiteral("0");
    const QVariantMap values{
        {QStringLiteral("vFilePath"), EditSubject->text()},
        {QStringLiteral("vFileName"), KELMaskEdit1->text()},
        {QStringLiteral("vDepartment"), KELSuperEdit1->Text()},
        {QStringLiteral("dFileDate"), DateTimePicker1->IsNull() ? QVariant() : QVariant(DateTimePicker1->Value())},
        {QStringLiteral("vMemo"), EditMemo->text()},
        {QStringLiteral("vOwner"), TClientUtils::GetCurrentUserCode()},
    };
    std::unique_ptr<DataSet> row = c.NewDataSet();
    c.OpenInto(*row, QStringLiteral("SELECT * FROM Sys_ClientUpdate WHERE iNo = :k"), {{QStringLiteral("k"), m_recordKey}});
    row->First();
    // An Edit whose row has gone since loading also inserts, and the record gets a new key.
    if (m_mode == New || row->Eof()) {
        // The new key replaces m_recordKey so the file content below lands in the inserted row.
        m_recordKey = c.InsertWithNewKey(QStringLiteral("Sys_ClientUpdate"), QStringLiteral("iNo"), values).toString();
    } else {
        row->Edit();
        // Every column in values is set, so an update rewrites all six fields, not just changed
        // ones.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            row->FieldByName(it.key()).SetValue(it.value());
        row->Post();
        c.SaveDataSet(*row, QStringLiteral("Sys_ClientUpdate"), QStringLiteral("iNo"));
    }
    // The content is saved after the row exists because it targets iNo = :k. An unreadable file
    // throws after the row was written, so the record keeps its old content and finishModal is not
    // reached.
    if (!m_localFile.isEmpty()) {
        QFile file(m_localFile);
        if (!file.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("无法读取文件：%1").arg(m_localFile));
        c.SaveBlob(QStringLiteral("Sys_ClientUpdate"), QStringLiteral("imgFile"), QStringLiteral("iNo = :k"), file,
                   {{QStringLiteral("k"), m_recordKey}});
    }
    finishModal(QDialog::Accepted);
}

} // namespace tavro
