#pragma once

// The module as the host holds it, for the in-process form tests: the client registered with a
// real services object, answers from a batch dialog object, and the demo company signed in as
// wangfang on the current row's backend.

#include "signedinsession.h"

#include "tavro/hr/hrclient.h"
#include "tavro/hr/staffioschema.h"

#include "basalt/applinkform.h"
#include "basalt/connection.h"
#include "basalt/dataset.h"
#include "basalt/dialogs.h"
#include "basalt/schema.h"
#include "basalt/services.h"
#include "tavro/frame/gbk.h"

#include "queries.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>

namespace tavro::test {

class StaffioFixture {
public:
    // dialogs is installed and kept for the program's life.
    explicit StaffioFixture(BatchDialogs *dialogs, QObject *owner)
        : m_dialogs(dialogs)
    {
        registerStaffioSchema();
        m_dialogs->setEcho(false);
        Dialogs::install(m_dialogs);
        m_services = new HostServices(owner);
        THRClient *client = moduleClient<THRClient>();
        client->AddRef();
        client->Register(m_services, reinterpret_cast<ModuleRef>(owner));
        client->SetLoginContext("main", "wangfang", gbk::encode(QStringLiteral("王芳")).constData(), "0103", "");
    }

    HostServices &services() { return *m_services; }
    QStringList messages() const { return m_dialogs->lines(); }
    QString clientFolder() const { return m_clientDir.path(); }

    // Frees the forms a test left open.
    static void closeForms()
    {
        QList<QPointer<QWidget>> forms;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (!w->parentWidget() && dynamic_cast<TApplinkForm *>(w))
                forms << w;
        for (const QPointer<QWidget> &w : forms)
            delete w.data();
    }

    // The demo user wangfang of the administration department.
    static SessionInfo wangfang()
    {
        SessionInfo s = SignedInSession::user(QStringLiteral("wangfang"));
        s.departCode = QStringLiteral("0103");
        s.department = QStringLiteral("行政部");
        return s;
    }

    // The demo company on the connection, as the module's connection, wangfang signed in.
    struct DemoDb {
        DemoDb(StaffioFixture &fixture, IConnection *connection)
            : session(connection, fixture.clientFolder(), wangfang(), 4)
            , services(fixture.services())
        {
            Schema::install(*connection, true);
            services.registerConnection(QStringLiteral("main"), connection);
        }
        ~DemoDb() { services.registerConnection(QStringLiteral("main"), nullptr); }
        SignedInSession session;
        HostServices &services;
    };

private:
    BatchDialogs *m_dialogs;
    HostServices *m_services = nullptr;
    QTemporaryDir m_clientDir;
};

} // namespace tavro::test
