#include "tavro/io/xlsfm.h"

#include "basalt/clientutils.h"
#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/global.h"
#include "basalt/systemoptions.h"
#include "tavro/io/fileinuse.h"
#include "tavro/io/tabuloclient.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace tavro {

TXLSFm::TXLSFm(QWidget *parent) : TApplinkForm(parent)
{
    setObjectName(QStringLiteral("TXLSFm"));
    setWindowTitle(QStringLiteral("通用数据导入导出"));
    // A batch run drives the controls after the form is shown, so it must not wait in a modal loop.
    setModalForm(!Dialogs::instance().isBatch());

    RzPanel1 = new QFrame(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    ImgSmart = new QLabel(RzPanel1);
    ImgSmart->setObjectName(QStringLiteral("ImgSmart"));
    ImgSmart->setFixedSize(160, 24);
    auto *banner = new QHBoxLayout(RzPanel1);
    banner->addWidget(ImgSmart);
    banner->addStretch();

    Label1 = new QLabel(QStringLiteral("类  型"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboType = new QComboBox(this);
    ComboType->setObjectName(QStringLiteral("ComboType"));
    ComboType->setEditable(true);
    ComboType->setMaxVisibleItems(20);
    ComboType->setMinimumWidth(220);
    LabelCount = new QLabel(QStringLiteral("正在导入："), this);
    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    BitbtnCancel = new QPushButton(QStringLiteral("取 消"), this);
    BitbtnCancel->setObjectName(QStringLiteral("BitbtnCancel"));
    connect(BitbtnCancel, &QPushButton::clicked, this, [this] { finishModal(QDialog::Rejected); });

    m_layout = new QGridLayout(this);
    m_layout->addWidget(RzPanel1, 0, 0, 1, 3);
    m_layout->addWidget(Label1, 1, 0);
    m_layout->addWidget(ComboType, 1, 1, 1, 2);
    m_layout->addWidget(LabelCount, 10, 0, 1, 2);
    m_layout->addWidget(BitbtnCancel, 10, 2);

    m_settings = TGlobal::GetInstance().GetMemini(QStringLiteral("setting.ini"));
}

TXLSFm::~TXLSFm() = default;

void TXLSFm::loadBanner(const QString &fileName)
{
    if (!ImgSmart->pixmap().isNull())
        return;
    const QString path = TGlobal::GetInstance().sParDir + QStringLiteral("/images/") + fileName;
    QPixmap picture;
    if (QFile::exists(path) && picture.load(path))
        ImgSmart->setPixmap(picture);
}

IConnection *TXLSFm::GetConnection() const
{
    if (m_connection)
        return m_connection;
    if (TTabuloClient *client = TTabuloClient::instance())
        if (IConnection *c = client->GetConnection())
            return c;
    return TGlobal::GetInstance().DefaultConnection;
}

void TXLSFm::ApplinkInit(const QString &params, bool &show)
{
    for (const auto &[name, value] : TClientUtils::GetAppLinkListValue(params)) {
        if (name.compare(QLatin1String("Code"), Qt::CaseInsensitive) == 0)
            m_code = value;
        else if (name.compare(QLatin1String("Condition"), Qt::CaseInsensitive) == 0)
            m_condition = value;
        else if (name.compare(QLatin1String("DSID"), Qt::CaseInsensitive) == 0)
            m_DSID = value;
    }
    LoadDefinitions();
}

void TXLSFm::LoadDefinitions()
{
    TGlobal &g = TGlobal::GetInstance();
    m_userName = g.CurrentUserName;
    m_userGroups = g.CurrentUserGroups;
    ComboType->setEnabled(m_DSID.isEmpty());

    IConnection *connection = GetConnection();
    if (!m_definitions)
        m_definitions = connection->NewDataSet();
    QString sql = QStringLiteral("SELECT * FROM Sys_IO WHERE vReceiptType = :receiptType");
    QVariantMap params{{QStringLiteral("receiptType"), m_receiptType}};
    if (!m_code.isEmpty()) {
        // A prefix match in which "%" or "_" of the code stay literal characters.
        sql += QStringLiteral(" AND ") + connection->dialect().leftPart(QStringLiteral("vCode"), QStringLiteral(":code"))
            + QStringLiteral(" = :codeText");
        params.insert(QStringLiteral("code"), m_code);
        params.insert(QStringLiteral("codeText"), m_code);
    }
    connection->OpenInto(*m_definitions, sql + QStringLiteral(" ORDER BY iNo"), params);

    if (m_definitions->IsEmpty() || !ComboType->isEnabled())
        return;
    ComboType->clear();
    m_listedRows.clear();
    const int usersCol = m_definitions->FieldIndex(QStringLiteral("vAllowedUsers"));
    const int groupsCol = m_definitions->FieldIndex(QStringLiteral("vAllowedGroups"));
    const int typeCol = m_definitions->FieldIndex(QStringLiteral("vType"));
    const QString user = QLatin1Char(',') + m_userName + QLatin1Char(',');
    for (int row = 0; row < m_definitions->RecordCount(); ++row) {
        bool allowed = false;
        if (usersCol >= 0) {
            const QString users = QLatin1Char(',') + m_definitions->Value(row, usersCol).toString() + QLatin1Char(',');
            allowed = users.contains(user, Qt::CaseSensitive);
        }
        if (!allowed && groupsCol >= 0)
            allowed = TClientUtils::IntersectStr(m_userGroups, m_definitions->Value(row, groupsCol).toString());
        if (!allowed)
            continue;
        ComboType->addItem(m_definitions->Value(row, typeCol).toString());
        m_listedRows.append(row);
    }
    ComboType->setCurrentIndex(ComboType->count() == 1 ? 0 : -1);
}

bool TXLSFm::findDefinition()
{
    if (!m_definitions)
        return false;
    const QString wanted = ComboType->currentText();
    const int typeCol = m_definitions->FieldIndex(QStringLiteral("vType"));
    for (int row : m_listedRows) {
        if (row < m_definitions->RecordCount() && m_definitions->Value(row, typeCol).toString() == wanted) {
            m_definitions->SetRecNo(row + 1);
            return true;
        }
    }
    return false;
}

bool TXLSFm::hasDefinitionColumn(const QString &column) const
{
    return m_definitions && m_definitions->FieldIndex(column) >= 0;
}

QString TXLSFm::definitionValue(const QString &column) const
{
    if (!hasDefinitionColumn(column) || m_definitions->IsEmpty())
        return {};
    const QString value = m_definitions->FieldByName(column).AsString();
    return value.isNull() ? QStringLiteral("") : value;
}

bool TXLSFm::FileInUse() const
{
    return fileInUse(m_fileName);
}

bool TXLSFm::isMySqlDialect() const
{
    const QVariant dbType = TGlobal::GetInstance().GetVariables(QStringLiteral("DBType"));
    if (dbType.isValid() && !dbType.toString().isEmpty())
        return dbType.toString() == QLatin1String("MySQL");
    IConnection *connection = GetConnection();
    return connection && connection->dialect().kind() == Dialect::Kind::MySQL;
}

void TXLSFm::writeRunLog(int count)
{
    IConnection *connection = GetConnection();
    TSystemOptions options(connection);
    if (!options.GetOptionValue(QStringLiteral("RecordIO"), QString()).contains(m_receiptType))
        return;
    connection->ExecSQL(QStringLiteral("INSERT INTO Sys_RecordIO (vType, vReceiptType, vTable, iCount, vUserName) "
                                       "VALUES (:type, :receiptType, :table, :count, :user)"),
                        {{QStringLiteral("type"), ComboType->currentText()},
                         {QStringLiteral("receiptType"), m_receiptType},
                         {QStringLiteral("table"), m_table},
                         {QStringLiteral("count"), count},
                         {QStringLiteral("user"), m_userName}});
}

void TXLSFm::repaintProgress(const QString &text)
{
    LabelCount->setText(text);
    LabelCount->repaint();
    QApplication::processEvents();
}

void TXLSFm::closeEvent(QCloseEvent *event)
{
    m_definitions.reset();
    m_settings = nullptr;
    TApplinkForm::closeEvent(event);
}

} // namespace tavro
