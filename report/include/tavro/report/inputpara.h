#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class QFrame;
class QPushButton;

namespace tavro {

class TEditInterface;
class TExReport;

// Asks the values of a report's parameters: one caption and one input per parameter, filled
// from the caller's list or the defaults. Closing the dialog in any way stores the values into
// the report (the caller decides by the result whether the report runs).
class TfrmInputPara : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInputPara(QWidget *parent = nullptr);
    ~TfrmInputPara() override;

    // paras: NAME=value entries separated by ";". True when the list has as many entries as the
    // report has parameters; the values are then stored already and the dialog need not show.
    // The entries are counted, not matched: names the report lacks still count.
    bool BuildEditors(const QString &paras);

    // Stores the value of every editor into the report; throws ReportError when a "截止日期"
    // value is no date.
    void FormClose();

    // The error that storing on close met, empty when none (a dialog cannot throw out of its
    // modal run, so AskParams raises it afterwards).
    QString closeError() const { return m_closeError; }

    TExReport *Report = nullptr;
    // Entry k is "Com" + k with the editor of parameter k.
    std::vector<std::pair<QString, std::unique_ptr<TEditInterface>>> Editors;

    QFrame *ScrollBox = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

    void done(int result) override;

private:
    QString m_closeError;
};

} // namespace tavro
