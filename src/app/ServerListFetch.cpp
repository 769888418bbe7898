/*
 * Downloads a server list on CServerWork's thread, then moves it out of shared storage into the
 * completion, called once.
 */
#include "app/ServerListFetch.h"

#include <memory>

void CServerListFetch::Start(const std::string& url, const DownloadLimits& limits, Completion done) {
  Run([url, limits, done = std::move(done)](DownloadProgress& control) -> std::function<void()> {
    auto list = std::make_shared<ListDownloadResult>(DownloadServerList(url, &control, limits));
    return [done, list] { done(std::move(*list)); };
  });
}
