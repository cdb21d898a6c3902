/*
 * Edits one address-book entry: company, contact, mobile, telephone and mail come from
 * HRFieldGrid, a description edit spans the full row, and CheckInputData requires a company and a
 * mobile number before the entry is accepted.
 */
#include "tavro/hr/hraddresslistfm.h"

#include "hrwidgets.h"

#include "basalt/dialogs.h"

#include <QLineEdit>

namespace tavro {

THR_AddresslistFM::THR_AddresslistFM(QWidget *parent)
    : TModuleForm(parent)
{
    setObjectName(QStringLiteral("THR_AddresslistFM"));
    setWindowTitle(QStringLiteral("通讯录"));
    HRFieldGrid g(TabSheetBase);
    EditCompany = g.edit("EditCompany", QStringLiteral("企  业"), "vCompany", QStringLiteral("公司"));
    EditContact = g.edit("EditContact", QStringLiteral("联系人"), "vContact", QStringLiteral("联系人"));
    EditMobile = g.edit("EditMobile", QStringLiteral("手  机"), "vMobile", QStringLiteral("手机"));
    EditTel = g.edit("EditTel", QStringLiteral("电  话"), "vTel", QStringLiteral("电话"));
    EditMail = g.edit("EditMail", QStringLiteral("邮  箱"), "vMail", QStringLiteral("邮箱"));
    // Built by hand, not through g.edit, so g.wide can give it the whole row.
    EditDescription = new QLineEdit(TabSheetBase);
    EditDescription->setObjectName(QStringLiteral("EditDescription"));
    EditDescription->setProperty("TextHint", QStringLiteral("vDescription"));
    EditDescription->setProperty("Hint", QStringLiteral("描述"));
    g.wide(QStringLiteral("描  述"), EditDescription);
}

void THR_AddresslistFM::InitTBField()
{
    MenuPath = QStringLiteral("行政.通讯录");
    DocKind = QStringLiteral("通讯录");
    TModuleForm::InitTBField();
}

bool THR_AddresslistFM::CheckInputData()
{
    // Checked in table order, so when both fields are empty only the company message shows and
    // focus goes to the company field.
    const struct {
        QLineEdit *edit;
        const char *message;
    } required[] = {{EditCompany, "公司未填写"}, {EditMobile, "手机未填写"}};
    for (const auto &r : required) {
        // trimmed() makes a field holding only spaces count as empty.
        if (r.edit->text().trimmed().isEmpty()) {
            // The messages are plain char literals, so they are turned into a QString as UTF-8.
            Dialogs::instance().inputError(QString::fromUtf8(r.message));
            r.edit->setFocus();
            return false;
        }
    }
    return true;
}

} // namespace tavro
