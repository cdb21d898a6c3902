/*
 * Views, inserts, edits or deletes one row of sys_ExcelReports from an applink: a report's group
 * and name, plus its template and data files, each stored as a path and as a blob. ApplinkInit
 * parses the link, picks the mode and fills the edits. FormActivate then shows the buttons that
 * fit that mode. The button handlers check input with CheckInput, then insert a row, update the
 * blobs, or write the stored blobs back to files under the client folder. KeyField holds the row
 * key through these steps and takes the new key after an insert.
 */
#include "tavro/report/reporteditform.h"

#include "tavro/report/xlreportclient.h"

#include "basalt/connection.h"
#include "basalt/dberror.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/guardedconnect.h"
#include "basalt/shell.h"
#include "basalt/style.h"
#include "basalt/transaction.h"
#include "basalt/widgets/buttonedit.h"
#include "tavro/frame/applink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace tavro {

namespace {

const QString kTable = QStringLiteral("sys_ExcelReports");

// A file that cannot be opened raises DbError, so it reaches the same error handling as database
// failures.
QByteArray readWhole(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取文件: %1").arg(path));
    return file.readAll();
}

template <class W>
W *named(QWidget *parent, const char *name)
{
    W *widget = new W(parent);
    // Every widget gets an object name, which keeps it findable by name like the fields it is
    // stored in.
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const char *icon)
{
    QPushButton *b = named<QPushButton>(parent, name);
    b->setText(text);
    b->setIcon(Style::icon(QLatin1String(icon)));
    return b;
}

// A stored path as the editor writes it on this machine: paths were stored as typed on the
// machine that uploaded them, often relative ("Reports/a.xlsx") or with a drive letter and
// backslashes; those go below the client folder instead of the folder the program started in.
QString localPath(const QString &stored)
{
    QString path = stored;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The drive letter is dropped and the rest goes under the client folder. "C:\Reports\a.xlsx"
    // becomes "/Reports/a.xlsx" and then the client folder's Reports/a.xlsx, since cleanPath
    // merges the double slash.
    const bool drive = path.size() > 1 && path.at(1) == QLatin1Char(':');
    // A path that is absolute without a drive letter is kept where it points, only cleaned.
    if (!drive && QDir::isAbsolutePath(path))
        return QDir::cleanPath(path);
    if (drive)
        path = path.mid(2);
    // A stored "../" must not climb out of the client folder.
    const QString folder = QDir::cleanPath(TXLReportClient::clientFolder());
    const QString joined = QDir::cleanPath(folder + QLatin1Char('/') + path);
    // A path that would leave the folder keeps only its file name, so "../../a.xlsx" becomes the
    // client folder's a.xlsx.
    return joined.startsWith(folder + QLatin1Char('/')) ? joined : folder + QLatin1Char('/') + QFileInfo(path).fileName();
}

} // namespace

TReportEditForm::TReportEditForm(QWidget *parent) : TApplinkForm(parent)
{
    setObjectName(QStringLiteral("ReportEditForm"));
    setWindowTitle(QStringLiteral("Excel报表编辑"));
    // The application's CJK font at the designed size; a Western-only family would lose the Chinese glyphs.
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);

    auto label = [this](const char *name, const QString &text) {
        QLabel *l = named<QLabel>(this, name);
        l->setText(text);
        return l;
    };
    Label2 = label("Label2", QStringLiteral("所属组"));
    EditReportGroup = named<QLineEdit>(this, "EditReportGroup");
    Label1 = label("Label1", QStringLiteral("报表名称"));
    EditReportName = named<QLineEdit>(this, "EditReportName");
    Label4 = label("Label4", QStringLiteral("格式文件"));
    EditButtonFormats = named<TButtonEdit>(this, "EditButtonFormats");
    Label3 = label("Label3", QStringLiteral("数据文件"));
    EditButtonDatas = named<TButtonEdit>(this, "EditButtonDatas");
    connect(EditButtonFormats, &TButtonEdit::ButtonClick, this, &TReportEditForm::EditButtonFormatsButtonClick);
    connect(EditButtonDatas, &TButtonEdit::ButtonClick, this, &TReportEditForm::EditButtonDatasButtonClick);

    ButtonDown = button(this, "ButtonDown", QStringLiteral("下载到本地"), "download");
    ButtonUpload = button(this, "ButtonUpload", QStringLiteral("从本地上传"), "upload");
    // Upload stays hidden until FormActivate shows it in edit mode.
    ButtonUpload->setVisible(false);
    BitBtnFolder = button(this, "BitBtnFolder", QStringLiteral("打开文件夹"), "folder");
    BitBtnOK = button(this, "BitBtnOK", QStringLiteral("确定"), "save");
    BitBtnOK->setDefault(true);
    BitBtnCancel = button(this, "BitBtnCancel", QStringLiteral("关闭"), "close");

    // The form lives in a tab of the main window: the edits take the width there is, the buttons
    // stay at the bottom.
    auto *fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fields->addRow(Label2, EditReportGroup);
    fields->addRow(Label1, EditReportName);
    // A fixed 12-pixel gap separates the name fields from the file fields.
    fields->addItem(new QSpacerItem(0, 12, QSizePolicy::Minimum, QSizePolicy::Fixed));
    fields->addRow(Label4, EditButtonFormats);
    fields->addRow(Label3, EditButtonDatas);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {ButtonDown, ButtonUpload, BitBtnFolder})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // Handlers may meet database errors; those go to the error display, not through Qt.
    connectGuarded(ButtonDown, &QPushButton::clicked, this, &TReportEditForm::ButtonDownClick);
    connectGuarded(ButtonUpload, &QPushButton::clicked, this, &TReportEditForm::ButtonUploadClick);
    connectGuarded(BitBtnFolder, &QPushButton::clicked, this, &TReportEditForm::BitBtnFolderClick);
    connectGuarded(BitBtnOK, &QPushButton::clicked, this, &TReportEditForm::BitBtnOKClick);
    // Closing needs no guard, because it cannot raise a database error.
    connect(BitBtnCancel, &QPushButton::clicked, this, &QWidget::close);
}

QString TReportEditForm::DataFileFilter()
{
    return QStringLiteral("文本文件(*.txt)");
}

QString TReportEditForm::FormatFileFilter()
{
    return QStringLiteral("Excel文件(*.xlsx *.xls);;Word文件(*.docx *.doc)");
}

IConnection &TReportEditForm::connection() const
{
    // A missing connection becomes a DbError, which the guarded callers show instead of crashing.
    IConnection *c = TXLReportClient::connection();
    if (!c)
        throw DbError(QStringLiteral("没有数据库连接"));
    return *c;
}

QString TReportEditForm::keyCondition() const
{
    // This key condition is what the blob load and save calls use to pick the row.
    return QStringLiteral("iNo=%1").arg(key());
}

void TReportEditForm::ApplinkInit(const QString &params, bool &show)
{
    // A row that cannot be read or deleted leaves nothing to show.
    if (!guarded([&] { initFromLink(params, show); }))
        show = false;
}

void TReportEditForm::initFromLink(const QString &params, bool &show)
{
    const ApplinkParams values(params);
    // "Action=" with nothing after it is no action: a key then shows the row.
    const QString action = values.value(QStringLiteral("Action")).trimmed().toUpper();
    const bool hasAction = !action.isEmpty();
    KeyField = values.value(QStringLiteral("KeyField"));
    // A missing KeyField becomes "0", which means a new row.
    if (KeyField.isEmpty())
        KeyField = QStringLiteral("0");

    // Insert is chosen for an explicit INSERT, or for no action with key "0". The edits are
    // cleared so that nothing from earlier stays.
    if (action == QLatin1String("INSERT") || (!hasAction && KeyField == QLatin1String("0"))) {
        EditMode = Insert;
        for (QLineEdit *edit : {EditReportGroup, EditReportName, static_cast<QLineEdit *>(EditButtonFormats),
                                static_cast<QLineEdit *>(EditButtonDatas)})
            edit->clear();
    } else if (action == QLatin1String("EDIT")) {
        // loadRow runs before the mode changes. If the row is missing it throws first, so the mode
        // stays as it was and the form is not shown.
        loadRow();
        EditMode = Edit;
        setEditsEnabled(true);
    } else if (action == QLatin1String("DELETE")) {
        // Whatever the answer, a delete link has nothing to show afterwards.
        show = false;
        if (Dialogs::instance().warningQuestion(QStringLiteral("提示"), QStringLiteral("确定删除报表模板?"))) {
            // The key goes in as a bound parameter, not as text in the SQL.
            connection().ExecSQL(QStringLiteral("delete from sys_ExcelReports where iNo = :key"),
                                 {{QStringLiteral("key"), key()}});
            Dialogs::instance().information(QStringLiteral("删除成功！"));
        }
    } else if (!hasAction) {
        EditMode = View;
        loadRow();
        setEditsEnabled(false);
    }
    // The buttons are set for the new mode now; showEvent sets them again when the form appears.
    FormActivate();
}

void TReportEditForm::loadRow()
{
    // The row is read through view_EXCELReports, not the base table.
    const std::unique_ptr<DataSet> row =
        connection().OpenQuery(QStringLiteral("select vDataFileName, vFormatFileName, vReportType, vReportName "
                                              "from view_EXCELReports where iNo = :key"),
                               {{QStringLiteral("key"), key()}});
    // The error message shows the raw KeyField from the link.
    if (row->IsEmpty())
        throw DbError(QStringLiteral("报表模板不存在: %1").arg(KeyField));
    EditButtonDatas->setText(row->FieldByName(QStringLiteral("vDataFileName")).AsString());
    EditButtonFormats->setText(row->FieldByName(QStringLiteral("vFormatFileName")).AsString());
    EditReportGroup->setText(row->FieldByName(QStringLiteral("vReportType")).AsString());
    EditReportName->setText(row->FieldByName(QStringLiteral("vReportName")).AsString());
}

void TReportEditForm::setEditsEnabled(bool enabled)
{
    for (QWidget *edit : {static_cast<QWidget *>(EditReportGroup), static_cast<QWidget *>(EditReportName),
                          static_cast<QWidget *>(EditButtonFormats), static_cast<QWidget *>(EditButtonDatas)})
        edit->setEnabled(enabled);
}

void TReportEditForm::FormActivate()
{
    switch (EditMode) {
    // In edit mode, upload takes the place of OK as the way to save.
    case Edit:
        ButtonUpload->setVisible(true);
        BitBtnOK->setVisible(false);
        break;
    case Insert:
        BitBtnOK->setVisible(true);
        break;
    case View:
        BitBtnOK->setVisible(false);
        break;
    }
    // The download button shares its place with the upload button; only view mode downloads.
    ButtonDown->setVisible(EditMode == View);
}

void TReportEditForm::showEvent(QShowEvent *event)
{
    TApplinkForm::showEvent(event);
    // Visibility is applied again on each show, after the base class has handled the event.
    FormActivate();
}

void TReportEditForm::EditButtonFormatsButtonClick()
{
    const QString file = Dialogs::instance().getOpenFileName(windowTitle(), QString(), FormatFileFilter());
    // A cancelled file dialog leaves the current text unchanged.
    if (!file.isEmpty())
        EditButtonFormats->setText(file);
}

void TReportEditForm::EditButtonDatasButtonClick()
{
    const QString file = Dialogs::instance().getOpenFileName(windowTitle(), QString(), DataFileFilter());
    if (!file.isEmpty())
        EditButtonDatas->setText(file);
}

// fail returns false, so a check in CheckInput can return its result directly.
bool TReportEditForm::fail(const QString &message, QWidget *focus)
{
    Dialogs::instance().information(message);
    focus->setFocus();
    return false;
}

bool TReportEditForm::CheckInput()
{
    if (EditReportName->text().isEmpty())
        return fail(QStringLiteral("报表名称不能为空！"), EditButtonDatas);
    if (EditReportGroup->text().isEmpty())
        return fail(QStringLiteral("所属组不能为空！"), EditButtonDatas);
    // Only inserts check the files here; edit mode's upload checks its own files.
    if (EditMode != Insert)
        return true;
    if (!QFileInfo(EditButtonFormats->text()).isFile())
        return fail(QStringLiteral("格式文件不存在！"), EditButtonFormats);
    // A Word template comes without a data file; a named one must be there to be stored.
    const QString data = EditButtonDatas->text();
    if (!data.isEmpty() && !QFileInfo(data).isFile())
        return fail(QStringLiteral("数据文件不存在！"), EditButtonDatas);
    return true;
}

void TReportEditForm::addTemplate()
{
    const QString dataPath = EditButtonDatas->text();
    const QString formatPath = EditButtonFormats->text();
    // Both files are read before the database is touched, so a missing file fails before any row
    // is appended. The data file is read only when a path is given.
    const QByteArray data = dataPath.isEmpty() ? QByteArray() : readWhole(dataPath);
    const QByteArray format = readWhole(formatPath);

    IConnection &c = connection();
    // The condition 1 = 0 matches no rows; the query only gives an empty dataset shaped like the
    // table.
    const std::unique_ptr<DataSet> rows = c.OpenQuery(QStringLiteral("select * from sys_ExcelReports where 1 = 0"));
    rows->Append();
    rows->FieldByName(QStringLiteral("vReportType")).SetValue(EditReportGroup->text());
    rows->FieldByName(QStringLiteral("vReportName")).SetValue(EditReportName->text());
    rows->FieldByName(QStringLiteral("vDataFileName")).SetValue(dataPath);
    rows->FieldByName(QStringLiteral("vFormatFileName")).SetValue(formatPath);
    // Without a data file, imgDatas is left unset.
    if (!dataPath.isEmpty())
        rows->FieldByName(QStringLiteral("imgDatas")).SetValue(data);
    rows->FieldByName(QStringLiteral("imgFormats")).SetValue(format);
    rows->Post();
    // SaveDataSet writes the new row; iNo is the table's auto key, and KeyField then takes the
    // value the dataset holds for it.
    c.SaveDataSet(*rows, kTable, QStringLiteral("iNo"));
    KeyField = rows->FieldByName(QStringLiteral("iNo")).AsString();
}

void TReportEditForm::BitBtnOKClick()
{
    if (!CheckInput())
        return;
    if (EditMode == Insert) {
        // A failed insert shows only a generic message. The form closes anyway, and only
        // std::exception is caught here.
        try {
            addTemplate();
            Dialogs::instance().information(QStringLiteral("添加成功！"));
        } catch (const std::exception &) {
            Dialogs::instance().information(QStringLiteral("保存过程中出现了异常错误"));
        }
    }
    // Once the input passes, the form closes in every mode; OK is visible only when inserting.
    close();
}

void TReportEditForm::ButtonUploadClick()
{
    if (!CheckInput())
        return;
    // The upload button belongs to edit mode; elsewhere there is no stored row to replace.
    if (EditMode != Edit)
        return;
    const QString dataPath = EditButtonDatas->text();
    const QString formatPath = EditButtonFormats->text();
    // An empty data path would replace the stored definition with nothing.
    if (!QFileInfo(formatPath).isFile() || dataPath.isEmpty() || !QFileInfo(dataPath).isFile()) {
        Dialogs::instance().information(QStringLiteral("目标文件不存在，不能更新！"));
        return;
    }
    const QByteArray format = readWhole(formatPath);
    const QByteArray data = dataPath.isEmpty() ? QByteArray() : readWhole(dataPath);

    IConnection &c = connection();
    // The column update and both blob writes run inside one inOwnTransaction call on the same
    // connection.
    inOwnTransaction(c, [&] {
        c.ExecSQL(QStringLiteral("update sys_ExcelReports set vReportName = :name, vReportType = :type, "
                                 "vDataFileName = :data, vFormatFileName = :format where iNo = :key"),
                  {{QStringLiteral("name"), EditReportName->text()},
                   {QStringLiteral("type"), EditReportGroup->text()},
                   {QStringLiteral("data"), dataPath},
                   {QStringLiteral("format"), formatPath},
                   {QStringLiteral("key"), key()}});
        c.SaveBlob(kTable, QStringLiteral("imgFormats"), keyCondition(), format);
        c.SaveBlob(kTable, QStringLiteral("imgDatas"), keyCondition(), data);
    });
    Dialogs::instance().information(QStringLiteral("上传成功！"));
    close();
}

QString TReportEditForm::downloadBlob(const QString &column, const QString &storedPath)
{
    // The file is written at the local form of the stored path, under the client folder unless
    // that path is absolute without a drive.
    const QString path = localPath(storedPath);
    // Missing folders are created first, so that the save does not fail on a new machine.
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray bytes = connection().LoadBlob(kTable, column, keyCondition());
    // Written aside and moved over the old file only when complete.
    QSaveFile file(path);
    // Any failed step throws. A short write counts as a failure, and without commit the temporary
    // file is dropped, so the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw DbError(QStringLiteral("无法写入文件: %1").arg(path));
    return path;
}

void TReportEditForm::ButtonDownClick()
{
    // The template is always downloaded; the data file is downloaded only when a path is stored
    // for it.
    QStringList written{downloadBlob(QStringLiteral("imgFormats"), EditButtonFormats->text())};
    if (!EditButtonDatas->text().isEmpty())
        written << downloadBlob(QStringLiteral("imgDatas"), EditButtonDatas->text());
    // Paths are shown with the platform's separators, so Windows users see backslashes.
    for (QString &path : written)
        path = QDir::toNativeSeparators(path);
    Dialogs::instance().information(QStringLiteral("下载成功！\n文件保存在：\n") + written.join(QLatin1Char('\n')));
}

void TReportEditForm::BitBtnFolderClick()
{
    // This is the folder the template downloads to. It is created first, so opening it does not
    // fail before any download.
    const QString folder = QFileInfo(localPath(EditButtonFormats->text())).absolutePath();
    QDir().mkpath(folder);
    Shell::instance().openDocument(folder);
}

} // namespace tavro
