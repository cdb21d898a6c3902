#pragma once

#include "basalt/applinkform.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tavro {

class IConnection;
class TButtonEdit;

// Adds a report template from two local files (the definition, "数据文件", and the Excel or
// Word template, "格式文件"), replaces both files of a stored template, downloads them to the
// paths they came from, or deletes the template. Links: "Action" (insert, EDIT, DELETE) and
// "KeyField" (the row's iNo); a key without an action shows the row for download.
class TReportEditForm : public TApplinkForm {
    Q_OBJECT
public:
    enum Mode { Insert = 0, Edit = 1, View = 2 };

    explicit TReportEditForm(QWidget *parent = nullptr);

    void ApplinkInit(const QString &params, bool &show) override;
    using TApplinkForm::ApplinkInit;

    QString KeyField = QStringLiteral("0");
    int EditMode = Insert;

    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *EditReportGroup = nullptr;
    QLineEdit *EditReportName = nullptr;
    TButtonEdit *EditButtonFormats = nullptr;
    TButtonEdit *EditButtonDatas = nullptr;
    QPushButton *ButtonDown = nullptr;
    QPushButton *ButtonUpload = nullptr;
    QPushButton *BitBtnFolder = nullptr;
    QPushButton *BitBtnOK = nullptr;
    QPushButton *BitBtnCancel = nullptr;

    // Shows the buttons of the mode.
    void FormActivate();
    // False (with its message shown and its control focused) at the first failing check.
    bool CheckInput();

    static QString DataFileFilter();
    static QString FormatFileFilter();

public slots:
    void EditButtonFormatsButtonClick();
    void EditButtonDatasButtonClick();
    void BitBtnOKClick();
    void ButtonUploadClick();
    void ButtonDownClick();
    void BitBtnFolderClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void initFromLink(const QString &params, bool &show);
    IConnection &connection() const;
    int key() const { return KeyField.toInt(); }
    QString keyCondition() const;
    void loadRow();
    void setEditsEnabled(bool enabled);
    bool fail(const QString &message, QWidget *focus);
    void addTemplate();
    // Writes the blob where the stored path lands on this machine; answers that place.
    QString downloadBlob(const QString &column, const QString &storedPath);
};

} // namespace tavro
