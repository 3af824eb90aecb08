#pragma once
// A plain HTTP GET into memory for pictures named by web address: run on a worker thread with
// its own event loop (never an event loop inside painting), with a time-out and a size cap.
#include <QByteArray>
#include <QString>

namespace rudoz::ui {

struct WebFetchLimits {
  int TimeoutMs = 5000;
  qint64 MaxBytes = 16 * 1024 * 1024;
};

// The body of a successful GET, or empty on any failure (error status, time-out, too big).
QByteArray FetchWeb(const QString& url, const WebFetchLimits& limits = {});
// The limits the rich label uses (tests shorten the time-out).
WebFetchLimits& LabelWebLimits();

}  // namespace rudoz::ui
