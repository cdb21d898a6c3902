/*
 * Builds a start form: a left panel of shortcut tiles beside the record list that the list form
 * put into the body, joined by a movable splitter. RunSetup runs the list form's set-up and then
 * LoadItems, which reads lines of an ini section, parses them with ParseItems into caption, app
 * link and optional icon, and makes one tool button per item that opens its link when clicked.
 * Each load deletes the old buttons first, so tiles never pile up.
 */
#include "basalt/forms/wcentrefm.h"

#include "basalt/forms/listpanel.h"
#include "basalt/global.h"
#include "basalt/inifile.h"
#include "basalt/style.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace tavro {

TWCentreFm::TWCentreFm(QWidget *parent)
    : TWListFm(parent)
{
    // The tiles stand left of the list the base form put into the body.
    BodyLayout()->removeWidget(ListPanel);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("SplitterCentre"));
    auto *panel = new QFrame(splitter);
    panel->setObjectName(QStringLiteral("RzSizePanelLeft"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setMinimumWidth(200);
    auto *layout = new QVBoxLayout(panel);
    auto *title = new QLabel(QStringLiteral("常用功能"), panel);
    title->setObjectName(QStringLiteral("LabelItems"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    m_tiles = new QGridLayout;
    m_tiles->setSpacing(6);
    layout->addLayout(m_tiles);
    layout->addStretch(1);
    RzSizePanelLeft = panel;
    splitter->addWidget(panel);
    // Adding ListPanel to the splitter reparents it, which is why it was first taken out of the
    // body layout.
    splitter->addWidget(ListPanel);
    // The tile panel keeps its width when the window grows, the list takes the extra room and
    // cannot be collapsed away.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(1, false);
    BodyLayout()->addWidget(splitter, 1);
}

TWCentreFm::~TWCentreFm() = default;

void TWCentreFm::RunSetup()
{
    TWListFm::RunSetup();
    LoadItems();
}

QList<TWCentreFm::Item> TWCentreFm::ParseItems(const QStringList &sectionLines)
{
    QList<Item> items;
    for (const QString &line : sectionLines) {
        // Lines without '=' or starting with it have no caption and are skipped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        Item item;
        item.caption = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        const int comma = value.lastIndexOf(QLatin1Char(','));
        if (comma > 0 && !value.mid(comma + 1).contains(QLatin1Char('='))) {
            item.icon = value.mid(comma + 1).trimmed();
            value = value.left(comma).trimmed();
        }
        item.applink = value;
        if (item.caption.isEmpty() || !item.applink.startsWith(QLatin1String("app://"), Qt::CaseInsensitive))
            continue;
        items << item;
    }
    return items;
}

void TWCentreFm::LoadItems()
{
    // Tiles are rebuilt on every call, so the old buttons and parsed items go first.
    qDeleteAll(ItemButtons);
    ItemButtons.clear();
    m_items.clear();
    // Without a file and a section name the panel stays empty.
    if (IniFileName.isEmpty() || IniSection.isEmpty())
        return;
    IniFile *ini = TGlobal::GetInstance().GetMemini(IniFileName);
    if (!ini)
        return;
    m_items = ParseItems(ini->SectionValues(IniSection));
    for (int i = 0; i < m_items.size(); ++i) {
        const Item item = m_items.at(i);
        auto *button = new QToolButton(RzSizePanelLeft);
        button->setObjectName(QStringLiteral("BtnItem%1").arg(i + 1));
        button->setText(item.caption);
        button->setToolTip(item.applink);
        // Items without an icon show the "next" icon.
        button->setIcon(Style::icon(item.icon.isEmpty() ? QStringLiteral("next") : item.icon));
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setMinimumSize(88, 72);
        button->setProperty("applink", item.applink);
        // The link is copied into the lambda, so a click still opens it after m_items is cleared
        // by a later load.
        connect(button, &QToolButton::clicked, this, [this, link = item.applink] { OpenApplink(link); });
        // Two tiles per row: item i goes to row i / 2, column i % 2, e.g. the third item (i = 2)
        // starts row 1.
        m_tiles->addWidget(button, i / 2, i % 2);
        ItemButtons << button;
    }
}

} // namespace tavro
