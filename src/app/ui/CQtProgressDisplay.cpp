/*
 * Keeps the interface alive while work reported by an IProgressView goes on, by running a local
 * event loop until the view is finished. A timer copies the view's positions, texts and times into
 * the widgets twice a second, and the finished callback ends the loop without waiting for the next
 * tick. Cancelling only passes a request to the view; the loop still waits for the work to end.
 */
#include "app/ui/CQtProgressDisplay.h"

#include "progress/ProgressClock.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

namespace corv {

void CQtProgressDisplay::RunModal(IProgressView& view) {
    m_shown = false;
    QDialog dialog(m_parent);
    dialog.setWindowTitle(QStringLiteral(" Please Wait"));
    dialog.setModal(true);
    auto* layout = new QVBoxLayout(&dialog);
    auto* status = new QLabel(QStringLiteral("Please Wait..."));
    layout->addWidget(status);
    auto* bar = new QProgressBar;
    bar->setRange(0, 1000);
    layout->addWidget(bar);
    std::vector<std::pair<QLabel*, QProgressBar*>> entries;
    // The number of entries is read once, so rows are not added or removed during the run.
    for (int i = 0; i < view.EntryCount(); ++i) {
        auto* label = new QLabel;
        auto* entryBar = new QProgressBar;
        entryBar->setRange(0, 1000);
        layout->addWidget(label);
        layout->addWidget(entryBar);
        entries.emplace_back(label, entryBar);
    }
    auto* clocks = new QGridLayout;
    QLabel* values[3];
    const char* names[3] = {"Current Time:", "Remaining time:", "Total time:"};
    for (int i = 0; i < 3; ++i) {
        clocks->addWidget(new QLabel(QString::fromLatin1(names[i])), i, 0);
        values[i] = new QLabel(QStringLiteral("00:00:00"));
        clocks->addWidget(values[i], i, 1);
    }
    layout->addLayout(clocks);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    layout->addWidget(cancel, 0, Qt::AlignRight);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, [&view, cancel] {
        view.RequestCancel();
        cancel->setEnabled(false);
    });
    // Escape cancels like the button; the window stays until the work returns.
    QObject::connect(&dialog, &QDialog::rejected, &dialog, [&view, cancel] {
        view.RequestCancel();
        cancel->setEnabled(false);
    });

    QEventLoop loop;
    TProgressClocks texts;
    auto tick = [&] {
        bar->setValue(ProgressBarValue(view.OverallPosition()));
        status->setText(QString::fromStdString(view.StatusText()));
        for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
            entries[static_cast<std::size_t>(i)].first->setText(QString::fromStdString(view.EntryText(i)));
            entries[static_cast<std::size_t>(i)].second->setValue(ProgressBarValue(view.EntryPosition(i)));
        }
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - view.StartTime())
                .count();
        UpdateProgressClocks(texts, view.OverallPosition(), elapsed);
        values[0]->setText(QString::fromStdString(texts.elapsed));
        values[1]->setText(QString::fromStdString(texts.remaining));
        values[2]->setText(QString::fromStdString(texts.total));
        // Tested before showing, and the first tick comes after 500 ms, so work that ends sooner
        // opens no window and m_shown stays false.
        if (view.IsFinished()) {
            loop.quit();
        } else if (!dialog.isVisible()) {
            // Escape hides a QDialog, so this branch also brings the window back at the next tick.
            dialog.show();
            m_shown = true;
        }
    };
    QTimer timer;
    timer.setInterval(500);
    QObject::connect(&timer, &QTimer::timeout, &loop, tick);
    // The queued call waits in the loop's event queue, so a finish reported just before exec
    // starts still ends the loop.
    view.SetFinishedCallback([&loop] { QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection); });
    timer.start();
    // Covers work that finished before the callback was set, for which the loop would otherwise
    // wait until the first tick.
    if (!view.IsFinished())
        loop.exec(QEventLoop::DialogExec);
    // The callback refers to the local loop, so it must be removed before this method returns.
    view.SetFinishedCallback({});
    timer.stop();
    dialog.hide();
}

void CQtProgressDisplay::PumpEvents() {
    QCoreApplication::processEvents();
}

}  // namespace corv
