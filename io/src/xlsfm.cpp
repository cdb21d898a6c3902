/*
 * Base form for import and export that builds the shared controls, loads the definitions the
 * current user may use for a receipt type, and runs long jobs while the window stays responsive. A
 * run starts with beginRun(), which disables the other controls until its returned handle is
 * released. During a run, step() and stage() report progress, runAside() runs work on a thread
 * while the GUI loop spins, and Cancel or closing only set m_cancelRequested. findDefinition()
 * places m_definitions on the row listed for the chosen type, and definitionValue() reads from
 * that row.
 */
#include "tavro/io/xlsfm.h"

#include "basalt/busycursor.h"
#include "basalt/clientutils.h"
#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/style.h"
#include "tavro/io/tabuloclient.h"
#include "tavro/io/fileinuse.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QCloseEvent>
#include <QEventLoop>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>

#include <exception>
#include <thread>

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
    BitbtnCancel->setIcon(Style::icon(QStringLiteral("close")));
    // During a run, Cancel only flags the request, which step() and runAside() then return as
    // false; otherwise it closes the form as rejected.
    connect(BitbtnCancel, &QPushButton::clicked, this, [this] {
        if (m_running)
            m_cancelRequested = true;
        else
            finishModal(QDialog::Rejected);
    });
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setRange(0, 0); // the rows of a workbook are not known before they are read
    ProgressBar->setTextVisible(false);
    ProgressBar->hide();

    m_layout = new QGridLayout(this);
    m_layout->addWidget(RzPanel1, 0, 0, 1, 3);
    m_layout->addWidget(Label1, 1, 0);
    m_layout->addWidget(ComboType, 1, 1, 1, 2);
    m_layout->addWidget(ProgressBar, 9, 0, 1, 3);
    m_layout->addWidget(LabelCount, 10, 0, 1, 2);
    m_layout->addWidget(BitbtnCancel, 10, 2);
    // In a wide tab the choices stay together at the top, the progress line at the bottom, and the
    // type list takes the width.
    m_layout->setRowStretch(8, 1);
    m_layout->setColumnStretch(1, 1);
    // Without its picture the banner would be an empty strip across the form.
    RzPanel1->hide();

    // Settings come from setting.ini through the client; closeEvent() drops the pointer.
    m_settings = TTabuloClient::settings(QStringLiteral("setting.ini"));
}

TXLSFm::~TXLSFm() = default;

// Only the first picture that loads counts: once a pixmap is set, later calls return at once. A
// missing or unreadable file leaves the banner hidden.
void TXLSFm::loadBanner(const QString &fileName)
{
    if (!ImgSmart->pixmap().isNull())
        return;
    const QString path = TTabuloClient::clientFolder() + QStringLiteral("/images/") + fileName;
    QPixmap picture;
    if (QFile::exists(path) && picture.load(path)) {
        ImgSmart->setPixmap(picture);
        RzPanel1->show();
    }
}

IConnection *TXLSFm::GetConnection() const
{
    // A connection set on the form takes precedence over the client's.
    return m_connection ? m_connection : TTabuloClient::connection();
}

void TXLSFm::ApplinkInit(const QString &params, bool &show)
{
    // Names are matched ignoring case, and a later duplicate overwrites an earlier one; the
    // definitions load afterwards, so Code can narrow them.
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
    m_userName = TTabuloClient::CurrentUserName();
    m_userGroups = TTabuloClient::CurrentUserGroups();
    // A DSID fixes the type, so the choice is locked and the list below is not rebuilt.
    ComboType->setEnabled(m_DSID.isEmpty());

    IConnection *connection = GetConnection();
    // The data set is created once and reopened on later loads.
    if (!m_definitions)
        m_definitions = connection->NewDataSet();
    openDefinitions(*connection, *m_definitions, m_receiptType, m_code);

    if (m_definitions->IsEmpty() || !ComboType->isEnabled())
        return;
    ComboType->clear();
    m_listed = DefinitionList::allowed(*m_definitions, m_userName, m_userGroups);
    ComboType->addItems(m_listed.types);
    // A single allowed type is preselected; with several, none is, so the user must choose.
    ComboType->setCurrentIndex(ComboType->count() == 1 ? 0 : -1);
}

bool TXLSFm::findDefinition()
{
    if (!m_definitions)
        return false;
    // rowOf() gives a zero-based row of m_definitions, while SetRecNo() counts from 1; for
    // example, row 0 becomes record 1. An unlisted type yields a negative row and false.
    const int row = m_listed.rowOf(ComboType->currentText());
    if (row < 0 || row >= m_definitions->RecordCount())
        return false;
    m_definitions->SetRecNo(row + 1);
    return true;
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
    // A missing column or an empty data set gives a null string, and a null field value gives an
    // empty one that is not null.
    return value.isNull() ? QStringLiteral("") : value;
}

bool TXLSFm::FileInUse() const
{
    return fileInUse(m_fileName);
}

void TXLSFm::repaintProgress(const QString &text)
{
    LabelCount->setText(text);
    LabelCount->repaint();
    // Processing events here lets repaints and Cancel clicks through while a run works on the GUI
    // thread.
    QApplication::processEvents();
}

bool TXLSFm::step(const QString &text)
{
    m_progress.append(text);
    repaintProgress(text);
    // False once cancel is requested, so the job can stop at its next step.
    return !m_cancelRequested;
}

// work runs on a worker thread while a local event loop keeps the GUI live. The quit is queued, so
// it takes effect once the loop runs, even when work ends before exec() starts. An exception from
// work is carried back and rethrown here after the join, and a cancel request makes the result
// false.
bool TXLSFm::runAside(const std::function<void()> &work)
{
    QEventLoop loop;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return !m_cancelRequested;
}

std::shared_ptr<void> TXLSFm::beginRun()
{
    m_running = true;
    m_cancelRequested = false;
    QList<QWidget *> disabled;
    // Only direct children that were enabled are disabled and later re-enabled, so controls that
    // were already off stay off after the run.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (child != BitbtnCancel && child->isEnabled()) {
            child->setEnabled(false);
            disabled.append(child);
        }
    ProgressBar->setRange(0, 0);
    ProgressBar->setTextVisible(false);
    ProgressBar->show();
    auto busy = std::make_shared<BusyCursor>();
    // The handle holds no pointer; its deleter, run when the last copy is released, restores the
    // form, so callers keep it for the length of the run.
    return std::shared_ptr<void>(nullptr, [this, disabled, busy](void *) mutable {
        busy.reset();
        for (QWidget *child : disabled)
            child->setEnabled(true);
        ProgressBar->hide();
        m_running = false;
    });
}

void TXLSFm::position(int row, int rows)
{
    // With zero or fewer rows the busy indicator stays; a row past the total is clamped. For
    // example, row 3 of 10 shows 第3行/共10行.
    if (rows <= 0)
        return;
    ProgressBar->setRange(0, rows);
    ProgressBar->setValue(std::min(row, rows));
    ProgressBar->setFormat(QStringLiteral("第%v行/共%m行"));
    ProgressBar->setTextVisible(true);
}

void TXLSFm::stage(const QString &text)
{
    repaintProgress(text);
}

// Each message gets its own dialog, in order; errors go through showError().
void TXLSFm::showMessages(const JobMessages &messages)
{
    for (const JobMessage &m : messages) {
        if (m.kind == JobMessage::Error)
            showError(m.text);
        else if (m.kind == JobMessage::Warning)
            Dialogs::instance().warning(m.text);
        else
            Dialogs::instance().information(m.text);
    }
}

void TXLSFm::closeEvent(QCloseEvent *event)
{
    // A run uses the definitions and the form to its end: closing asks it to stop instead.
    if (m_running) {
        m_cancelRequested = true;
        event->ignore();
        return;
    }
    // Releases the definition data set and drops the settings before the base close handling.
    m_definitions.reset();
    m_settings = nullptr;
    TApplinkForm::closeEvent(event);
}

} // namespace tavro
