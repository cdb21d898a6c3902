#pragma once

#include "basalt/applinkform.h"

class QLineEdit;
class QPushButton;

namespace tavro {

class IConnection;
class TButtonEdit;
class TDateTimeEdit;
class TKELSuperEdit;

// One file published for the workstations: its target folder, department, date, memo and
// content. Opened by link only ("KeyField", "Action" insert, EDIT, Open or Delete); a delete
// runs without showing the dialog.
class TDocClientUpdateFm : public TApplinkForm {
    Q_OBJECT
public:
    explicit TDocClientUpdateFm(QWidget *parent = nullptr);
    ~TDocClientUpdateFm() override;

    enum Mode { New = 0, Edit = 1, View = 2 };

    TKELSuperEdit *KELSuperEdit1 = nullptr;
    TButtonEdit *KELMaskEdit1 = nullptr;
    QLineEdit *EditSubject = nullptr;
    TDateTimeEdit *DateTimePicker1 = nullptr;
    QLineEdit *EditMemo = nullptr;
    QPushButton *SpeedButtonOK = nullptr;
    QPushButton *SpeedButtonCancel = nullptr;

    void ApplinkInit(const QString &params, bool &show) override;
    using TApplinkForm::ApplinkInit;

    void KELMaskEdit1ButtonClick();
    void SpeedButtonOKClick();

    QString RecordKey() const { return m_recordKey; }
    Mode mode() const { return m_mode; }
    // Where the file dialog starts: the client folder less its last four characters (with a
    // three-letter folder name, the parent folder).
    static QString startFolder(const QString &clientFolder);

private:
    IConnection &connection() const;
    void LoadUpdateRecord();
    void DeleteUpdateRecord();

    QString m_recordKey;
    QString m_localFile;
    Mode m_mode = View;
};

} // namespace tavro
