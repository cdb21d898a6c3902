#pragma once

#include "basalt/forms/wlistfm.h"

#include <QList>

class QGridLayout;
class QToolButton;

namespace tavro {

// The overview: a left panel of tiles (RzSizePanelLeft) that open links, next to the grid of
// the document kind's records. The tiles come from IniFileName (in the client folder), section
// IniSection, one line per tile:
//     caption=app://Link?params[,icon]
// where icon is a toolbar icon name ("new", "find", ...). Lines whose value is no "app://" link
// are skipped.
class BASALT_EXPORT TWCentreFm : public TWListFm {
    Q_OBJECT
public:
    struct Item {
        QString caption;
        QString applink;
        QString icon;
    };

    explicit TWCentreFm(QWidget *parent = nullptr);
    ~TWCentreFm() override;

    QString IniFileName;
    QString IniSection;

    QWidget *RzSizePanelLeft = nullptr;
    QList<QToolButton *> ItemButtons;

    // Reads the tiles of IniFileName/IniSection and builds their buttons.
    virtual void LoadItems();
    const QList<Item> &Items() const { return m_items; }
    static QList<Item> ParseItems(const QStringList &sectionLines);

protected:
    void RunSetup() override;

private:
    QGridLayout *m_tiles = nullptr;
    QList<Item> m_items;
};

} // namespace tavro
