#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

namespace kurz {

// Runs ask on the thread of context (the window's) and waits on the calling worker thread for
// its answer, looking every 50 ms whether cancelled has been set meanwhile. False when cancelled
// is set (before or while asking), when context is gone before the question came up, or when
// ask throws: a question nobody answered trusts nothing.
bool AskOnThreadOf(QObject* context, std::function<bool()> ask,
                   std::shared_ptr<const std::atomic<bool>> cancelled);

} // namespace kurz
