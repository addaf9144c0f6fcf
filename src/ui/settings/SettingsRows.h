#pragma once

#include "core/present/theme/ThemePalette.h"

#include <QToolButton>
#include <QWidget>

class QLabel;
class QHBoxLayout;

namespace velmora {

class VelmoraBadge;
class VelmoraLabel;

/** The settings sheet's row builders, shared by every section. */
namespace SettingsRows {

/** Title 15 semibold over a wrapping detail 13, a gap of at least 19, then `trailing`. */
QWidget* settingRow(const QString& title, const QString& detail, QWidget* trailing, QWidget* parent = nullptr);

/** An icon tile, label, optional value line, detail and a status badge. */
QWidget* systemStatusRow(const QString& icon, const QString& label, const QString& value, const QString& detail,
                         VelmoraBadge* badge, QWidget* parent = nullptr);

/** A divider in the theme's border colour. */
QWidget* divider(QWidget* parent = nullptr);

/** Wraps `row` with `vertical` pixels above and below. */
QWidget* padded(QWidget* row, int vertical, QWidget* parent = nullptr);

} // namespace SettingsRows

/** The round info-tinted tile in front of a system row. */
class SettingsIconTile : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsIconTile(const QString& symbol, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};

/** One line of text shortened in the middle when too long; the whole text is the tooltip. */
class MiddleElidedLabel : public QWidget
{
    Q_OBJECT
public:
    MiddleElidedLabel(const QString& text, ThemeColor role, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    /** The text as it is painted at the current width. */
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    ThemeColor m_role;
};

/** A menu chooser drawn as a capsule with its value and a chevron; the menu opens on press. */
class SelectorButton : public QToolButton
{
    Q_OBJECT
public:
    explicit SelectorButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace velmora
