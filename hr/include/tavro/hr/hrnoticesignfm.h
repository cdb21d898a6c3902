#pragma once

#include <QDateTime>
#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tavro {

class IConnection;
class IServicesInterface;

// The signer's verdict on a notice: confirmed, left unconfirmed or void, with an opinion. OK
// gives results only when the state or the opinion changed; otherwise the dialog ends as
// cancelled and nothing is to be stored.
class THR_NoticeSignFm : public QDialog {
    Q_OBJECT
public:
    explicit THR_NoticeSignFm(QWidget *parent = nullptr);

    QLineEdit *EditKind = nullptr;
    QLineEdit *EditTopic = nullptr;
    QLineEdit *EditReceiptNo = nullptr;
    QRadioButton *TeRadioButton1 = nullptr; // 已确认
    QRadioButton *TeRadioButton2 = nullptr; // 未确认
    QRadioButton *TeRadioButton3 = nullptr; // 作废
    QPlainTextEdit *RichEditNotion = nullptr;
    QLineEdit *EditSigner = nullptr;
    QLineEdit *EditDate = nullptr;
    QPushButton *SpeedButtonOK = nullptr;
    QPushButton *SpeedButtonCancel = nullptr;

    void setup(const QString &kind, const QString &topic, qint64 number, const QString &state,
               const QString &opinion, const QString &signer, const QString &signDate);
    // The chosen state or the opinion differs from what the notice had.
    bool changed() const;

    // The results of an accepted dialog.
    QString NewState() const { return m_newState; }
    QString Signer() const { return m_signer; }
    QString Opinion() const { return m_opinion; }
    QDateTime SignTime() const { return m_signTime; }

    IConnection *GetConnection();
    IServicesInterface *GetService();

public slots:
    // "确 定": keeps the results and accepts when something changed, else cancels.
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString chosenState() const;

    QString m_stateAtOpen;
    QString m_opinionAtOpen;
    QString m_newState;
    QString m_signer;
    QString m_opinion;
    QDateTime m_signTime;
};

} // namespace tavro
