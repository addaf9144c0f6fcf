#pragma once

#include <QWidget>

#include <optional>

namespace velmora {

/**
 * The small upper-case caption over a card or group, with an optional quieter detail. It takes the
 * full width offered; its texts sit at the leading edge.
 */
class VelmoraSectionHeader : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString shownTitle READ shownTitle)

public:
    explicit VelmoraSectionHeader(const QString& title, const std::optional<QString>& detail = std::nullopt,
                                  QWidget* parent = nullptr);

    QString title() const { return m_title; }
    /** The title as drawn: upper-cased (Latin letters only change). */
    QString shownTitle() const { return m_title.toUpper(); }
    std::optional<QString> detail() const { return m_detail; }

    static QFont titleFont();
    static QFont detailFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    std::optional<QString> m_detail;
};

} // namespace velmora
