#pragma once

#include "basalt/applinkform.h"
#include "tavro/io/definitions.h"
#include "tavro/io/jobprogress.h"

#include <QString>
#include <QStringList>

#include <memory>

class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tavro {

class DataSet;
class IConnection;
class IniFile;

// What the import and export forms share: the definitions of Sys_IO the signed-in user may use,
// the link parameters, the settings file, and the progress line of a job.
class TXLSFm : public TApplinkForm, protected JobProgress {
    Q_OBJECT
public:
    explicit TXLSFm(QWidget *parent = nullptr);
    ~TXLSFm() override;

    using TApplinkForm::ApplinkInit;
    void ApplinkInit(const QString &params, bool &show) override;
    virtual void LoadDefinitions();

    // Makes the definition named in the type list current; only definitions listed for the user
    // are found. False when none matches.
    bool findDefinition();
    // A column of the current definition; a null text when the column does not exist.
    QString definitionValue(const QString &column) const;
    bool hasDefinitionColumn(const QString &column) const;

    bool FileInUse() const;

    // The progress line at each save point or page of the last job (for tests and the batch runner).
    const QStringList &progressTexts() const { return m_progress; }

    // The form's connection: one set for it, else the module's, else the framework's default.
    IConnection *GetConnection() const;
    void setConnection(IConnection *connection) { m_connection = connection; }

    QComboBox *ComboType = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *LabelCount = nullptr;
    QPushButton *BitbtnCancel = nullptr;
    QProgressBar *ProgressBar = nullptr; // shown while a job runs
    QFrame *RzPanel1 = nullptr;
    QLabel *ImgSmart = nullptr;

protected:
    void loadBanner(const QString &fileName);
    // Processes pending events so the progress line repaints.
    void repaintProgress(const QString &text);
    // A job's progress: each step is kept and shown, each stage shown. A step answers false once
    // the cancel button was pressed during the run.
    bool step(const QString &text) override;
    void stage(const QString &text) override;
    // The bar shows "第N行/共M行" when the sheet says how many rows it spans.
    void position(int row, int rows) override;
    // The window keeps painting and answering while the work runs on a worker thread.
    bool runAside(const std::function<void()> &work) override;
    // While the job runs only the cancel button takes input, and it stops the job instead of
    // closing the form; the form cannot be closed. Ends when the returned guard goes.
    [[nodiscard]] std::shared_ptr<void> beginRun();
    bool cancelRequested() const { return m_cancelRequested; }
    // Shows what a job handed back, in its order; errors go to the framework's error display.
    static void showMessages(const JobMessages &messages);
    void closeEvent(QCloseEvent *event) override;

    QGridLayout *formLayout() const { return m_layout; }

    QString m_DSID;
    QString m_receiptType;
    QString m_code;
    QString m_condition;
    QStringList m_userGroups;
    QString m_userName;
    QString m_fileName;
    QString m_table;
    QString m_keyField;
    std::unique_ptr<DataSet> m_definitions;
    IniFile *m_settings = nullptr;
    QStringList m_progress;

private:
    QGridLayout *m_layout = nullptr;
    IConnection *m_connection = nullptr;
    bool m_running = false;
    bool m_cancelRequested = false;
    DefinitionList m_listed; // the definitions in the type list, in list order
};

} // namespace tavro
