/*
 * Downloads a web address into memory on a separate thread that runs its own event loop, and joins
 * it before returning, so the caller blocks without running an event loop itself. Any of three
 * stops, an oversized Content-Length, an oversized body or the timer, sets failed and aborts the
 * reply. Only an unfailed, error-free reply with a 2xx status yields bytes. LabelWebLimits holds
 * one shared set of limits.
 */
#include "ui/web_fetch.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <thread>

namespace rudoz::ui {

QByteArray FetchWeb(const QString& url, const WebFetchLimits& limits) {
  QByteArray result;
  std::thread worker([&] {
    QEventLoop loop;
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(limits.TimeoutMs);
    QNetworkReply* reply = manager.get(request);
    QByteArray data;
    bool failed = false;
    auto take = [&] {
      data += reply->readAll();
      if (data.size() > limits.MaxBytes) {
        failed = true;
        reply->abort();
      }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, [&] {
      if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > limits.MaxBytes) {
        failed = true;
        reply->abort();
      }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, take);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(limits.TimeoutMs, &loop, [&] {
      failed = true;
      reply->abort();
    });
    if (!reply->isFinished()) loop.exec();
    // Picks up bytes still buffered when finished arrived after the last readyRead.
    if (!failed) take();
    if (!failed && reply->error() == QNetworkReply::NoError &&
        reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100 == 2)
      result = data;
    delete reply;
  });
  worker.join();
  return result;
}

WebFetchLimits& LabelWebLimits() {
  static WebFetchLimits limits;
  return limits;
}

}  // namespace rudoz::ui
