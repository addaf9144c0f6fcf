#include "ui/mainwindow/MainWindowView.h"

#include "services/shell/AppNotifications.h"
#include "services/jobs/JobStore.h"
#include "services/settings/SettingsStore.h"
#include "services/shell/WindowVisibility.h"
#include "ui/kit/VelmoraTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

QLabel* makeLabel(const QString& text, const QFont& font, const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setObjectName(objectName);
    return label;
}

QPushButton* makeSectionButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setFocusPolicy(Qt::TabFocus);
    button->setObjectName(objectName);
    return button;
}

} // namespace

MainWindowView::MainWindowView(JobStore& jobStore, SettingsStore& settings, WindowVisibility& visibility,
                               AppNotifications& notifications, QWidget* parent)
    : QWidget(parent)
    , m_jobStore(jobStore)
    , m_settings(settings)
    , m_visibility(visibility)
{
    setObjectName(QStringLiteral("mainWindowView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(16);

    column->addWidget(makeLabel(QStringLiteral("Velmora"), VelmoraTheme::ui(24, FontWeight::Bold),
                                QStringLiteral("titleLabel"), this));

    auto* sections = new QHBoxLayout;
    m_jobsButton = makeSectionButton(QStringLiteral("ジョブ"), QStringLiteral("jobsSectionButton"), this);
    m_servicesButton = makeSectionButton(QStringLiteral("サービス"), QStringLiteral("servicesSectionButton"), this);
    m_jobsButton->setChecked(true);
    sections->addWidget(m_jobsButton);
    sections->addWidget(m_servicesButton);
    sections->addStretch();
    column->addLayout(sections);
    connect(m_jobsButton, &QPushButton::clicked, this, [this] { selectSection(Section::Jobs); });
    connect(m_servicesButton, &QPushButton::clicked, this, [this] { selectSection(Section::Services); });

    m_pages = new QStackedWidget(this);
    auto* jobsPage = new QWidget(m_pages);
    auto* jobsColumn = new QVBoxLayout(jobsPage);
    m_jobSummary = makeLabel(QString(), VelmoraTheme::ui(15, FontWeight::Semibold), QStringLiteral("jobSummaryLabel"),
                             jobsPage);
    jobsColumn->addWidget(m_jobSummary);
    jobsColumn->addWidget(makeLabel(QStringLiteral("ジョブの一覧と詳細は、このウインドウに表示されます。"),
                                    VelmoraTheme::ui(13), QStringLiteral("jobsPlaceholderLabel"), jobsPage));
    jobsColumn->addStretch();
    auto* servicesPage = new QWidget(m_pages);
    auto* servicesColumn = new QVBoxLayout(servicesPage);
    servicesColumn->addWidget(makeLabel(QStringLiteral("サービス"), VelmoraTheme::ui(15, FontWeight::Semibold),
                                        QStringLiteral("servicesTitleLabel"), servicesPage));
    servicesColumn->addWidget(makeLabel(QStringLiteral("登録したサービスは、このウインドウに表示されます。"),
                                        VelmoraTheme::ui(13), QStringLiteral("servicesPlaceholderLabel"),
                                        servicesPage));
    servicesColumn->addStretch();
    m_pages->addWidget(jobsPage);
    m_pages->addWidget(servicesPage);
    column->addWidget(m_pages, 1);

    m_notice = makeLabel(QString(), VelmoraTheme::ui(13), QStringLiteral("noticeLabel"), this);
    m_notice->hide();
    column->addWidget(m_notice);

    m_settingsPanel = new QWidget(this);
    m_settingsPanel->setObjectName(QStringLiteral("settingsPanel"));
    auto* settingsColumn = new QVBoxLayout(m_settingsPanel);
    settingsColumn->addWidget(makeLabel(QStringLiteral("設定"), VelmoraTheme::ui(15, FontWeight::Semibold),
                                        QStringLiteral("settingsTitleLabel"), m_settingsPanel));
    m_settingsSummary = makeLabel(QString(), VelmoraTheme::ui(13), QStringLiteral("settingsSummaryLabel"),
                                  m_settingsPanel);
    settingsColumn->addWidget(m_settingsSummary);
    auto* closeSettingsButton = new QPushButton(QStringLiteral("閉じる"), m_settingsPanel);
    closeSettingsButton->setObjectName(QStringLiteral("closeSettingsButton"));
    connect(closeSettingsButton, &QPushButton::clicked, this, &MainWindowView::closeSettings);
    settingsColumn->addWidget(closeSettingsButton, 0, Qt::AlignLeft);
    m_settingsPanel->hide();
    column->addWidget(m_settingsPanel);

    connect(&notifications, &AppNotifications::posted, this, &MainWindowView::onNotification);
    connect(&jobStore, &JobStore::jobsChanged, this, &MainWindowView::updateJobSummary);
    connect(&settings, &SettingsStore::changed, this, &MainWindowView::updateSettingsSummary);
    // Data is refreshed when someone can see it.
    connect(&visibility, &WindowVisibility::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            updateJobSummary();
        }
    });
    updateJobSummary();
    updateSettingsSummary();
}

void MainWindowView::onNotification(const QString& name)
{
    if (name == QLatin1String(notification::addJob)) {
        m_notice->setText(QStringLiteral("新規ジョブを作成します。"));
        m_notice->show();
        emit newJobEditorRequested();
    } else if (name == QLatin1String(notification::addService)) {
        selectSection(Section::Services);
        m_notice->setText(QStringLiteral("新規サービスを登録します。"));
        m_notice->show();
        emit newServiceFormRequested();
    } else if (name == QLatin1String(notification::openServices)) {
        selectSection(Section::Services);
    } else if (name == QLatin1String(notification::reloadServices)) {
        emit servicesRefreshRequested();
    } else if (name == QLatin1String(notification::openSettings)) {
        openSettings();
    }
}

void MainWindowView::selectSection(Section section)
{
    (section == Section::Jobs ? m_jobsButton : m_servicesButton)->setChecked(true);
    m_pages->setCurrentIndex(section == Section::Jobs ? 0 : 1);
    if (section == m_section) {
        return;
    }
    m_section = section;
    emit sectionChanged(section);
}

void MainWindowView::openSettings()
{
    updateSettingsSummary();
    m_settingsPanel->show();
    if (!m_settingsOpen) {
        m_settingsOpen = true;
        emit settingsOpenChanged(true);
    }
}

void MainWindowView::closeSettings()
{
    m_settingsPanel->hide();
    if (m_settingsOpen) {
        m_settingsOpen = false;
        emit settingsOpenChanged(false);
    }
}

void MainWindowView::updateJobSummary()
{
    const QList<CronJob>& jobs = m_jobStore.jobs();
    const auto active = std::count_if(jobs.cbegin(), jobs.cend(), [](const CronJob& job) { return job.isActive; });
    m_jobSummary->setText(QStringLiteral("ジョブ %1件（有効 %2件）").arg(jobs.size()).arg(active));
}

void MainWindowView::updateSettingsSummary()
{
    m_settingsSummary->setText(
        QStringLiteral("失敗時の通知：%1\n実行履歴の保存期間：%2日")
            .arg(m_settings.notificationsEnabled() ? QStringLiteral("オン") : QStringLiteral("オフ"))
            .arg(m_settings.logRetentionDays()));
}

} // namespace velmora
