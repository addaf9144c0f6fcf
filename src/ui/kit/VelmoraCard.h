#pragma once

#include <QMargins>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace velmora {

class VelmoraSectionHeader;

/** How a card is built; every field may be left at its default. */
struct VelmoraCardOptions
{
    std::optional<QString> title{};
    QWidget* trailing = nullptr; // taken over by the card
    QMargins padding{17, 17, 17, 17};
    std::optional<int> minHeight{};
    bool usesMaterial = true;
    bool expands = false;
};

/**
 * A padded panel with an optional header line (a section header and/or a trailing view at the trailing
 * edge), on a glass or solid surface of radius 12. It takes the full width offered and hugs its
 * content's height unless it `expands`; its content sits at the top-leading corner.
 */
class VelmoraCard : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool usesMaterial READ usesMaterial)
    Q_PROPERTY(bool expands READ expands)

public:
    explicit VelmoraCard(QWidget* content, VelmoraCardOptions options = {}, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    /** The header line, or null when the card has neither title nor trailing view. */
    QWidget* headerRow() const { return m_header; }
    VelmoraSectionHeader* titleHeader() const { return m_titleHeader; }
    QWidget* trailing() const { return m_options.trailing; }
    const VelmoraCardOptions& options() const { return m_options; }
    bool usesMaterial() const { return m_options.usesMaterial; }
    bool expands() const { return m_options.expands; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VelmoraCardOptions m_options;
    QWidget* m_content;
    QWidget* m_header = nullptr;
    VelmoraSectionHeader* m_titleHeader = nullptr;
};

} // namespace velmora
