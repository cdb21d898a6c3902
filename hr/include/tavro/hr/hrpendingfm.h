#pragma once

#include "basalt/applinkform.h"

namespace tavro {

// Stands for a registered entry whose form the module does not offer yet: opening it tells the
// user so and shows nothing.
class THRPendingFm : public TApplinkForm {
    Q_OBJECT
public:
    explicit THRPendingFm(const QString &feature, QWidget *parent = nullptr);

    // The message the user gets.
    static QString messageFor(const QString &feature);

    void ApplinkInit(const QString &params, bool &show) override;
    using TApplinkForm::ApplinkInit;

private:
    QString m_feature;
};

// One class per pending entry, so that each registers under its own descriptor.
template <int Which>
class THRPending : public THRPendingFm {
public:
    THRPending() : THRPendingFm(feature()) {}
    static QString feature()
    {
        static const char *const names[] = {"公告列表", "公告", "工作流列表", "工作流", "短信"};
        return QString::fromUtf8(names[Which]);
    }
};

} // namespace tavro
