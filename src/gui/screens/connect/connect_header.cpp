/*
 * Shows the brand at the start of a row and the icon buttons at its end, passing their clicks on
 * as signals. The buttons' texts come through setLabels(), while setState() picks the narrow or
 * wide arrangement, fits the brand name to its current width and hides the link button when signed
 * out. It watches nothing itself, so the owner calls setState() again when the width, the brand or
 * the sign-in changes.
 */
#include "screens/connect/connect_header.h"

#include "widgets/icon_button.h"
#include "widgets/label.h"
#include "widgets/logo_mark.h"

#include <QHBoxLayout>

namespace {
constexpr int kLogo = 32;
} // namespace

ConnectHeader::ConnectHeader(const Labels &labels, QWidget *parent)
    : QWidget(parent)
    , m_logo(new LogoMark(kLogo))
    , m_name(new Label(QString(), Label::Style::titleLarge))
    , m_scan(new IconButton(QStringLiteral("qr_scanner"), labels.scanQr))
    , m_linkDevice(new IconButton(QStringLiteral("qr_code"), labels.linkDevice))
    , m_setup(new IconButton(QStringLiteral("magic_wand"), labels.setupAssistant))
{
    setObjectName(QStringLiteral("connect_header"));
    m_name->setObjectName(QStringLiteral("connect_brand_name"));
    QFont nameFont = Label::fontFor(Label::Style::titleLarge);
    nameFont.setWeight(QFont::Bold);
    m_name->setFont(nameFont);
    // Ignored drops the text's own width from the layout, so a long brand name is cut short
    // instead of pushing the buttons out.
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_scan->setObjectName(QStringLiteral("connect_scan_qr"));
    m_linkDevice->setObjectName(QStringLiteral("connect_link_device"));
    m_setup->setObjectName(QStringLiteral("connect_setup_assistant"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 10, 6);
    row->setSpacing(10);
    row->addWidget(m_logo);
    row->addWidget(m_name, 1);
    row->addStretch(0);
    row->addWidget(m_scan);
    row->addWidget(m_linkDevice);
    row->addWidget(m_setup);

    connect(m_scan, &QAbstractButton::clicked, this, &ConnectHeader::scanQrRequested);
    connect(m_linkDevice, &QAbstractButton::clicked, this, &ConnectHeader::linkDeviceRequested);
    connect(m_setup, &QAbstractButton::clicked, this, &ConnectHeader::setupAssistantRequested);
}

void ConnectHeader::setLabels(const Labels &labels)
{
    m_scan->setLabel(labels.scanQr);
    m_linkDevice->setLabel(labels.linkDevice);
    m_setup->setLabel(labels.setupAssistant);
}

void ConnectHeader::setState(bool wide, const QString &brandName, bool signedIn)
{
    m_logo->setVisible(!wide);
    m_name->setVisible(!wide);
    // An empty name keeps the row's flexible space when the logo and name are hidden.
    auto *row = static_cast<QHBoxLayout *>(layout());
    row->setStretch(row->indexOf(m_name), wide ? 0 : 1);
    // Item 2 is the empty stretch added after the logo (0) and the name (1); an item inserted
    // before it would shift this index.
    row->setStretch(2, wide ? 1 : 0);
    if (brandName != m_fullName || m_name->width() != m_elidedWidth) {
        m_fullName = brandName;
        m_elidedWidth = m_name->width();
        const QString shown = m_name->fontMetrics().elidedText(brandName, Qt::ElideRight,
                                                               std::max(0, m_name->width()));
        // A label with no width yet takes the full name, as eliding to 0 would leave nothing
        // readable of it.
        m_name->setText(m_name->width() > 0 ? shown : brandName);
        m_name->setToolTip(brandName);
        m_name->setAccessibleName(brandName);
    }
    m_linkDevice->setVisible(signedIn);
}
