// Batch dialogs and shell (queues, output lines, error count), the frame's message bridge, the
// error display, and TApplinkForm's link interfaces.

#include "basalt/applinkform.h"
#include "basalt/busycursor.h"
#include "basalt/dialogs.h"
#include "basalt/errors.h"
#include "basalt/shell.h"
#include "tavro/frame/gbk.h"
#include "tavro/frame/interfacedclient.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <stdexcept>

using namespace tavro;

namespace {

class ProbeForm : public TApplinkForm {
public:
    ProbeForm()
    {
        setWindowTitle(QStringLiteral("探针窗体"));
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("EditProbe"));
    }
    void ApplinkInit(const QString &params, bool &show) override
    {
        received = params;
        show = !params.contains(QLatin1String("Hide"));
    }
    using TApplinkForm::setModalForm;
    QString received;
};

// A dialog whose confirmation refuses, like one with a failing input check.
class RefusingDialog : public QDialog {
public:
    void accept() override {}
};

} // namespace

class HostDialogsTest : public QObject {
    Q_OBJECT

private:
    BatchDialogs *m_dialogs = nullptr;
    BatchShell *m_shell = nullptr;

private slots:
    void init()
    {
        m_dialogs = new BatchDialogs;
        m_dialogs->setEcho(false);
        Dialogs::install(m_dialogs);
        m_shell = new BatchShell;
        m_shell->setEcho(false);
        Shell::install(m_shell);
    }

    void questionsTakeQueuedAnswers_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QList<bool>>("expected");
        QTest::newRow("empty queue answers No") << QList<int>{} << QList<bool>{false, false};
        QTest::newRow("in order, then No") << QList<int>{BatchDialogs::Yes, BatchDialogs::No, BatchDialogs::Yes}
                                           << QList<bool>{true, false, true, false};
    }
    void questionsTakeQueuedAnswers()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QList<bool>, expected);
        for (int a : answers)
            m_dialogs->addAnswer(BatchDialogs::Answer(a));
        QList<bool> got;
        for (int i = 0; i < expected.size(); ++i)
            got.append(Dialogs::instance().question(QStringLiteral("继续吗？%1").arg(i)));
        QCOMPARE(got, expected);
        QCOMPARE(m_dialogs->lines().size(), expected.size());
        QCOMPARE(m_dialogs->lines().first(), QStringLiteral("question: 继续吗？0"));
    }

    void yesNoCancelDefaultsToCancel()
    {
        m_dialogs->addAnswer(BatchDialogs::No);
        QCOMPARE(Dialogs::instance().questionYesNoCancel(QStringLiteral("保存吗？")), int(QMessageBox::No));
        QCOMPARE(Dialogs::instance().questionYesNoCancel(QStringLiteral("保存吗？")), int(QMessageBox::Cancel));
    }

    void fileDialogsTakeQueuedFiles()
    {
        m_dialogs->addFile(QStringLiteral("/tmp/a.xlsx"));
        m_dialogs->addFile(QStringLiteral("/tmp/b"));
        m_dialogs->addFile(QStringLiteral("/tmp/c.txt"));
        Dialogs &d = Dialogs::instance();
        QCOMPARE(d.getOpenFileName(QStringLiteral("打开")), QStringLiteral("/tmp/a.xlsx"));
        QCOMPARE(d.getExistingDirectory(QStringLiteral("目录")), QStringLiteral("/tmp/b"));
        QCOMPARE(d.getOpenFileNames(QStringLiteral("打开")), QStringList{QStringLiteral("/tmp/c.txt")});
        // An empty queue is a cancelled dialog.
        QCOMPARE(d.getSaveFileName(QStringLiteral("保存")), QString());
        QVERIFY(d.getOpenFileNames(QStringLiteral("打开")).isEmpty());
        QVERIFY(m_dialogs->lines().isEmpty());
    }

    void messagesAreOneLineEach()
    {
        Dialogs &d = Dialogs::instance();
        d.information(QStringLiteral("第一行\n第二行"));
        d.warning(QStringLiteral("小心"));
        d.error(QStringLiteral("出错了"));
        QCOMPARE(m_dialogs->lines(), (QStringList{QStringLiteral("info: 第一行\\n第二行"), QStringLiteral("warning: 小心"),
                                                  QStringLiteral("error: 出错了")}));
        QCOMPARE(m_dialogs->errorCount(), 1);
    }

    // On the desktop each kind of message carries its own title and icon; a short text must not
    // leave the box too narrow for its title bar (the window's icon and three buttons besides).
    void desktopBoxesCarryTitleAndIcon_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::addColumn<bool>("yesNo");
        QTest::newRow("input check") << 0 << "错误提示" << int(QMessageBox::Warning) << false;
        QTest::newRow("delete question") << 1 << "提示" << int(QMessageBox::Warning) << true;
        QTest::newRow("plain question") << 2 << "询问" << int(QMessageBox::Question) << true;
        QTest::newRow("information") << 3 << "提示" << int(QMessageBox::Information) << false;
    }
    void desktopBoxesCarryTitleAndIcon()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QFETCH(bool, yesNo);
        DesktopDialogs desktop;
        QString seenTitle;
        int seenIcon = -1;
        int width = 0;
        bool hasYes = false;
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                seenTitle = box->windowTitle();
                seenIcon = box->icon();
                width = box->width();
                hasYes = box->button(QMessageBox::Yes) != nullptr;
                box->reject();
            }
        });
        const QString text = QStringLiteral("未填");
        switch (kind) {
        case 0: desktop.inputError(text); break;
        case 1: desktop.warningQuestion(QStringLiteral("提示"), text); break;
        case 2: desktop.question(text); break;
        default: desktop.information(text); break;
        }
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenIcon, icon);
        QCOMPARE(hasYes, yesNo);
        const int titleBar = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title) + 3 * 32 + 24;
        QVERIFY2(width >= titleBar, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(titleBar)));
    }

    // Long work shows the busy pointer; a question asked in the middle of it has the normal one,
    // and the busy one comes back until the work ends.
    void questionsDuringLongWorkHaveTheNormalPointer()
    {
        DesktopDialogs desktop;
        int duringQuestion = -1;
        QTimer::singleShot(0, [&] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                duringQuestion = QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : -1;
                box->close();
            }
        });
        {
            const BusyCursor busy;
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
            desktop.question(QStringLiteral("继续吗？"));
            QCOMPARE(duringQuestion, int(Qt::ArrowCursor));
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        }
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void frameMessagesReachInstalledDialogs()
    {
        // Frame code cannot link the framework; it finds the dialogs on the application object.
        showFrameMessage(QStringLiteral("来自模块"));
        QCOMPARE(m_dialogs->lines(), QStringList{QStringLiteral("info: 来自模块")});
    }

    void guardedShowsExceptionsOnErrorDisplay()
    {
        QVERIFY(guarded([] {}));
        QVERIFY(!guarded([] { throw std::runtime_error("数据库连接失败"); }));
        QVERIFY(!guarded([] { throw 42; }));
        QCOMPARE(m_dialogs->lines(), (QStringList{QStringLiteral("error: 数据库连接失败"), QStringLiteral("error: 未知错误")}));
        QCOMPARE(m_dialogs->errorCount(), 2);
    }

    void execModalConfirmsWithoutWaiting()
    {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("报表参数"));
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QCOMPARE(Dialogs::instance().execModal(dialog), int(QDialog::Accepted));
        QCOMPARE(accepted.size(), 1);
        QVERIFY(!dialog.isVisible());

        RefusingDialog refusing;
        refusing.setWindowTitle(QStringLiteral("检查"));
        QCOMPARE(Dialogs::instance().execModal(refusing), int(QDialog::Rejected));
        QVERIFY(!refusing.isVisible());
        QCOMPARE(m_dialogs->lines(), (QStringList{QStringLiteral("dialog: 报表参数"), QStringLiteral("dialog: 检查")}));
    }

    void shellRequestsArePrinted()
    {
        Shell &s = Shell::instance();
        QVERIFY(s.openDocument(QStringLiteral("/tmp/报表.xlsx")));
        QVERIFY(s.printFile(QStringLiteral("/tmp/a.pdf")));
        QVERIFY(s.startProgram(QStringLiteral("tavro"), {QStringLiteral("--batch"), QStringLiteral("--init")}));
        QCOMPARE(m_shell->lines(), (QStringList{QStringLiteral("open: /tmp/报表.xlsx"), QStringLiteral("print: /tmp/a.pdf"),
                                                QStringLiteral("start: tavro --batch --init")}));
    }

    void applinkFormAnswersLinkInterfaces_data()
    {
        QTest::addColumn<QByteArray>("iid");
        QTest::addColumn<bool>("offered");
        QTest::newRow("IInterface") << QByteArray::fromRawData(reinterpret_cast<const char *>(&IID_IInterface), sizeof(TGuid)) << true;
        QTest::newRow("IModuleForm") << QByteArray::fromRawData(reinterpret_cast<const char *>(&IID_IModuleForm), sizeof(TGuid)) << true;
        QTest::newRow("IApplinkTarget") << QByteArray::fromRawData(reinterpret_cast<const char *>(&IID_IApplinkTarget), sizeof(TGuid)) << true;
        QTest::newRow("IReportExecutor") << QByteArray::fromRawData(reinterpret_cast<const char *>(&IID_IReportExecutor), sizeof(TGuid)) << false;
    }
    void applinkFormAnswersLinkInterfaces()
    {
        QFETCH(QByteArray, iid);
        QFETCH(bool, offered);
        ProbeForm form;
        void *out = reinterpret_cast<void *>(1);
        const HResult hr = form.QueryInterface(*reinterpret_cast<const TGuid *>(iid.constData()), &out);
        QCOMPARE(hr == S_Ok, offered);
        QCOMPARE(out != nullptr, offered);
        QCOMPARE(form.refCount(), offered ? 1u : 0u);
        if (offered)
            static_cast<IInterface *>(out)->Release();
        QCOMPARE(form.refCount(), 0u); // the widget survives: the application owns it
    }

    void applinkFormDecodesParametersAndShowFlag()
    {
        const ClassDescriptor *cls = formClass<ProbeForm>("ProbeForm", ClassDescriptor::Form);
        QCOMPARE(cls, (formClass<ProbeForm>("ProbeForm", ClassDescriptor::Form)));
        IInterface *created = cls->create();
        auto *form = dynamic_cast<ProbeForm *>(static_cast<IModuleForm *>(created));
        QVERIFY(form);
        QCOMPARE(form->refCount(), 1u);
        QVERIFY(form->testAttribute(Qt::WA_DeleteOnClose));
        auto *target = static_cast<IModuleForm *>(created);

        bool show = true;
        target->ApplinkInit(nullptr, gbk::encode(QStringLiteral("&Action=insert&名称=张三")).constData(), &show);
        QCOMPARE(form->received, QStringLiteral("&Action=insert&名称=张三"));
        QVERIFY(show);
        target->ApplinkInit(nullptr, "Hide=1", &show);
        QVERIFY(!show);

        QCOMPARE(target->ShowForm(), 0);
        QVERIFY(form->isVisible());
        QPointer<ProbeForm> alive(form);
        QCOMPARE(target->CloseForm(), 0);
        created->Release();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive.isNull());
    }

    void modalApplinkFormRunsThroughExecModal()
    {
        auto *form = new ProbeForm;
        form->setModalForm(true);
        QPointer<ProbeForm> alive(form);
        QCOMPARE(form->ShowForm(), int(QDialog::Accepted));
        QCOMPARE(m_dialogs->lines(), QStringList{QStringLiteral("dialog: 探针窗体")});
        // The form goes with its modal run, but only once control is back in the event loop.
        QVERIFY(alive);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive.isNull());
    }
};

QTEST_MAIN(HostDialogsTest)
#include "tst_hostdialogs.moc"
