// Renders the list, the editor and the overview on the demo database with the client's look
// and CJK font, as PNG files for the documentation:
//   forms_screenshots OUTPUT_FOLDER

#include "screenshotprogram.h"
#include "signedinsession.h"
#include "testforms.h"

#include "basalt/forms/keldbgrid.h"
#include "basalt/forms/listpanel.h"
#include "basalt/global.h"
#include "basalt/schema.h"
#include "basalt/style.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace tavro;
using namespace tavro::testforms;

namespace {

// The framework's own tables only: the staff forms have their pictures from their module.
class TCustomerListFm : public TWListFm {
public:
    void InitData() override
    {
        // The window title set here is what the picture shows; the menu path and kind name the
        // form to the framework.
        MenuPath = QStringLiteral("客户.客户列表");
        DocKind = QStringLiteral("客户");
        setWindowTitle(QStringLiteral("客户列表"));
    }
};

class TCustomerCentreFm : public TWCentreFm {
public:
    void InitData() override
    {
        MenuPath = QStringLiteral("客户.客户中心");
        DocKind = QStringLiteral("客户");
        // This file name and section must match the file main writes into the temporary folder
        // before the centre is built.
        IniFileName = QStringLiteral("ItemCustomer.ini");
        IniSection = QStringLiteral("CustomerIni");
        setWindowTitle(QStringLiteral("客户中心"));
    }
};

bool save(QWidget &form, const QString &file)
{
    // A fixed size keeps the pictures alike. processEvents lets layout and painting settle before
    // grab, and the image format follows the file extension.
    form.resize(1100, 620);
    form.show();
    QApplication::processEvents();
    const bool ok = form.grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "failed", qPrintable(file));
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    // Called before QApplication is built, because the platform is chosen at construction.
    test::preferOffscreen();
    QApplication app(argc, argv);
    const QString out = test::screenshotFolder(app, argc, argv, "forms_screenshots");
    // Exit code 2 means no output folder was given.
    if (out.isEmpty())
        return 2;

    // The demo database lives in a temporary folder that is removed when main returns.
    QTemporaryDir dir;
    auto connection = SqlConnection::open(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("demo.sqlite")));
    Schema::install(*connection, true);
    createTables(*connection);
    const test::SignedInSession session(connection.get(), dir.path(), test::SignedInSession::user(QStringLiteral("admin")));
    QFile ini(dir.filePath(QStringLiteral("ItemCustomer.ini")));
    // Each line maps a caption to an app link and action for the centre form to read.
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[CustomerIni]\n通用导入=app://XLSImport,new\n通用导出=app://XLSExport,export\n"
                  "报表=app://ExecuteReport,print\n通讯录=app://HRAddresslist,find\n");
    ini.close();

    bool ok = true;
    TCustomerListFm list;
    list.InitForm();
    // Row 1 is the second row, so the picture shows a highlighted row below the first.
    list.KELDBGridList->setCurrentRow(1);
    ok = save(list, out + QStringLiteral("/list.png")) && ok;

    TTestOrderFm editor;
    bool show = true;
    // show is passed by reference and may be changed by ApplinkInit.
    editor.ApplinkInit(QStringLiteral("Action=insert"), show);
    editor.findChild<QLineEdit *>(QStringLiteral("EditTopic"))->setText(QStringLiteral("采购办公用品"));
    editor.findChild<QLineEdit *>(QStringLiteral("EditAmount"))->setText(QStringLiteral("1,250.5"));
    editor.findChild<QComboBox *>(QStringLiteral("ComboKind"))->setCurrentIndex(1);
    editor.findChild<TDateTimeEdit *>(QStringLiteral("DateOrder"))->SetValue(QDateTime(QDate(2024, 5, 6), QTime()));
    editor.findChild<QCheckBox *>(QStringLiteral("CheckUrgent"))->setChecked(true);
    editor.findChild<QRadioButton *>(QStringLiteral("RadioLevel2"))->setChecked(true);
    editor.findChild<QPlainTextEdit *>(QStringLiteral("MemoText"))->setPlainText(QStringLiteral("本月办公用品集中采购。"));
    // Saving assigns the document number before the picture is taken.
    editor.BtnSave->trigger();
    editor.setWindowTitle(QStringLiteral("测试单据"));
    ok = save(editor, out + QStringLiteral("/editor.png")) && ok;

    TCustomerCentreFm centre;
    centre.InitForm();
    ok = save(centre, out + QStringLiteral("/centre.png")) && ok;
    // Each save is written before "&& ok", so a failed picture does not skip the later ones. The
    // exit code is 0 only if all three were written.
    return ok ? 0 : 1;
}
