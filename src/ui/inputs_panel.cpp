#include "ui/inputs_panel.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/inputs_sections.h"
#include "ui/inputs_widgets.h"
#include "ui/store_bridge.h"
#include "ui/theme.h"

namespace kavelo::ui {

using namespace inputs;

InputsPanel::InputsPanel(StoreBridge& bridge, Dialogs& dialogs, QWidget* parent)
    : QScrollArea(parent), bridge_(bridge) {
    setObjectName(QStringLiteral("inputsPanel"));
    setAccessibleName(QStringLiteral("Inputs"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    column_ = new QWidget;
    column_->setObjectName(QStringLiteral("inputsColumn"));
    auto* layout = new QVBoxLayout(column_);
    // The cards keep 16 px below themselves; the footer closes the column 8 px above its end.
    layout->setContentsMargins(16, 16, 16, 8);
    layout->setSpacing(0);

    // Created in panel order, so the tab order follows the panel from top to bottom.
    workspace_ = new WorkspaceSection(bridge);
    data_ = new DataSection(bridge);
    symbology_ = new SymbologySection(bridge);
    comboLayout_ = new ComboLayoutSection(bridge);
    label_ = new LabelDesignerSection(bridge, dialogs);
    batch_ = new BatchSection(bridge, dialogs);
    print_ = new PrintSection(bridge);
    rulers_ = new RulersSection(bridge);
    logo_ = new LogoSection(bridge);
    for (SectionCard* card : std::initializer_list<SectionCard*>{workspace_, data_, symbology_, comboLayout_, label_,
                                                                 batch_, print_, rulers_, logo_})
        layout->addWidget(card);

    layout->addSpacing(4);
    footer_ = new QLabel(QStringLiteral("Kavelo \u00b7 Made for people who print real labels"));
    footer_->setObjectName(QStringLiteral("footer"));
    footer_->setAlignment(Qt::AlignHCenter);
    footer_->setWordWrap(true);
    useSmallFont(footer_);
    layout->addWidget(footer_);
    layout->addStretch(1);
    setWidget(column_);

    connect(&bridge_, &StoreBridge::settingsChanged, this, &InputsPanel::sync);
    connect(&bridge_, &StoreBridge::labelSpecChanged, this, &InputsPanel::syncLabel);
    connect(&bridge_, &StoreBridge::derivedChanged, this, &InputsPanel::syncLogoShare);
    syncColours();
    sync();
}

InputsPanel::~InputsPanel() = default;

QStringList InputsPanel::shownSections() const {
    QStringList titles;
    for (const SectionCard* card : column_->findChildren<SectionCard*>(Qt::FindDirectChildrenOnly))
        if (!card->isHidden()) titles << card->title();
    return titles;
}

void InputsPanel::sync() {
    const AppSettings& s = bridge_.settings();
    workspace_->sync(s);
    data_->sync(s);
    symbology_->sync(s);

    // Hidden cards are not synced: they catch up in the pass that shows them.
    comboLayout_->setVisible(isCombo(s.mode) && !s.labelOn);
    if (!comboLayout_->isHidden()) comboLayout_->sync(s);
    label_->setVisible(s.labelOn);
    syncLabel();
    batch_->setVisible(isSerialized(s.mode));
    if (!batch_->isHidden()) batch_->sync(s);
    print_->sync(s);
    rulers_->sync(s);
    logo_->setVisible(use2D(s.mode));
    if (!logo_->isHidden()) logo_->sync(s);
    syncLogoShare();
}

void InputsPanel::syncLabel() {
    if (!label_->isHidden()) label_->sync(bridge_.labelSpec());
}

void InputsPanel::syncLogoShare() {
    const AppSettings& s = bridge_.settings();
    // The share is a sizing of the symbol: read it only while its line can be seen.
    if (logo_->isHidden() || !(s.logoSideMm > 0)) {
        logo_->showShare(s, std::nullopt);
        return;
    }
    logo_->showShare(s, *bridge_.workspace().logoShareUsed.get());
}

void InputsPanel::syncColours() {
    syncingColours_ = true;
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Window, theme::sidebar());
    viewport()->setPalette(p);
    viewport()->setAutoFillBackground(true);
    column_->setAutoFillBackground(false);
    setTextColor(footer_, theme::secondaryText());
    syncingColours_ = false;
}

void InputsPanel::changeEvent(QEvent* event) {
    QScrollArea::changeEvent(event);
    // The theme colours follow the application palette: a theme switch re-colours every text.
    if (event->type() == QEvent::PaletteChange && !syncingColours_) {
        syncColours();
        sync();
    }
}

}  // namespace kavelo::ui
