#include "foundation/net/rest_task_manager.h"

#include <windows.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <queue>
#include <thread>
#include <unordered_map>
#include <vector>

#include "foundation/log/log.h"
#include "foundation/net/ca_bundle.h"
#include "foundation/net/rest_transfer.h"
#include "foundation/strings/strings.h"
#include "foundation/task/slim_sync.h"

namespace utility {
namespace {

void validateUtf8Param(const char* name, const std::string& value) {
    if (!isValidUtf8(value)) ULOG(L"Invalid UTF-8 in %hs: %hs", name, value.c_str());
}

// A copy of the program's RT_RCDATA resource; nothing, with the reason logged, when
// it cannot be read.
std::optional<std::vector<char>> readBundleResource(int32_t resourceId) {
    HMODULE module = ::GetModuleHandleW(nullptr);
    HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId), RT_RCDATA);
    if (!resource) {
        ULOG(L"SetCAFromResource: resource id %d not found", resourceId);
        return std::nullopt;
    }
    HGLOBAL loaded = ::LoadResource(module, resource);
    if (!loaded) {
        ULOG(L"SetCAFromResource: LoadResource failed for id %d", resourceId);
        return std::nullopt;
    }
    const DWORD size = ::SizeofResource(module, resource);
    if (size == 0) {
        ULOG(L"SetCAFromResource: resource id %d empty", resourceId);
        return std::nullopt;
    }
    const auto* bytes = static_cast<const char*>(::LockResource(loaded));
    if (!bytes) {
        ULOG(L"SetCAFromResource: LockResource failed for id %d", resourceId);
        return std::nullopt;
    }
    try {
        return std::vector<char>(bytes, bytes + size);
    } catch (...) {
        ULOG(L"SetCAFromResource: exception copying resource id %d", resourceId);
        return std::nullopt;
    }
}

}  // namespace

class RESTTaskManager::Impl {
public:
    struct Task {
        uint64_t id = 0;
        int32_t priority = 0;
        std::string method;
        std::string path;
        std::string body;
        RESTHeaderList headers;
        std::vector<RESTCompletion> callbacks;
        std::string key;
        size_t maxAnswerBytes = rest::kMaxAnswerBytes;
    };
    using TaskPtr = std::shared_ptr<Task>;

    // Greatest priority first; among equals, first queued first.
    struct TaskOrder {
        bool operator()(const TaskPtr& a, const TaskPtr& b) const {
            if (a->priority != b->priority) return a->priority < b->priority;
            return a->id > b->id;
        }
    };

    struct DomainQ {
        DomainQ(std::string hostText, int32_t limit) : host(std::move(hostText)), workerLimit(limit) {}

        const std::string host;
        RESTHeaderList defaultHeaders;
        std::priority_queue<TaskPtr, std::vector<TaskPtr>, TaskOrder> queue;
        // Every queued or running task, until its callbacks have returned.
        std::unordered_map<uint64_t, TaskPtr> tasksById;
        // Every queued or running task, until its transfer has ended.
        std::unordered_map<std::string, uint64_t> idsByKey;
        SlimMutex mutex;
        SlimConditionVariable wake;
        std::vector<std::thread> workers;
        const int32_t workerLimit;
        // Workers in a transfer; guarded by mutex.
        int32_t busy = 0;
        bool stopping = false;
    };
    using DomainPtr = std::shared_ptr<DomainQ>;

    explicit Impl(Limits limits) : limits_(limits) {}

    DomainPtr domainFor(const std::string& client, const std::string& host) {
        std::lock_guard lock(mutex_);
        DomainPtr& domain = hosts_[domainKey(client, host)];
        if (!domain) domain = std::make_shared<DomainQ>(host, limits_.workersPerHost);
        return domain;
    }

    DomainPtr existingDomain(const std::string& client, const std::string& host) {
        std::lock_guard lock(mutex_);
        auto found = hosts_.find(domainKey(client, host));
        return found == hosts_.end() ? nullptr : found->second;
    }

    void ensureWorkers(const DomainPtr& domain) {
        std::lock_guard lock(domain->mutex);
        ensureWorkersLocked(domain);
    }

    // Under the host lock.
    void ensureWorkersLocked(const DomainPtr& domain) {
        if (domain->stopping) return;
        const auto workerCount = static_cast<int32_t>(domain->workers.size());
        const bool backlog = static_cast<int32_t>(domain->queue.size()) > domain->busy;
        if (workerCount == 0 || (backlog && workerCount < domain->workerLimit)) {
            domain->workers.emplace_back(&Impl::WorkerLoop, this, domain);
        }
    }

    uint64_t queueTask(const std::string& client,
                       const std::string& host,
                       std::string method,
                       const std::string& path,
                       const std::string& body,
                       const RESTHeaderList& headers,
                       int32_t priority,
                       RESTCompletion callback,
                       size_t maxAnswerBytes) {
        validateUtf8Param("domain", host);
        validateUtf8Param("method", method);
        validateUtf8Param("path", path);
        DomainPtr domain = domainFor(client, host);
        uint64_t id = 0;
        {
            std::lock_guard lock(domain->mutex);
            std::string key =
                rest::makeRequestKey(method, path, body, rest::mergeHeaders(domain->defaultHeaders, headers));
            auto sameKey = domain->idsByKey.find(key);
            if (sameKey != domain->idsByKey.end()) {
                auto running = domain->tasksById.find(sameKey->second);
                if (running != domain->tasksById.end()) {
                    running->second->callbacks.push_back(std::move(callback));
                    return running->first;
                }
                domain->idsByKey.erase(sameKey);
            }
            auto task = std::make_shared<Task>();
            task->id = id = nextId_.fetch_add(1);
            task->priority = priority;
            task->method = std::move(method);
            task->path = path;
            task->body = body;
            task->headers = headers;
            task->callbacks.push_back(std::move(callback));
            task->key = std::move(key);
            task->maxAnswerBytes = maxAnswerBytes;
            domain->idsByKey.emplace(task->key, id);
            domain->tasksById.emplace(id, task);
            domain->queue.push(std::move(task));
            ensureWorkersLocked(domain);
        }
        // Woken after the lock is let go, so that the worker does not wake only to wait for it.
        domain->wake.notify_one();
        return id;
    }

    void setHeader(const std::string& client,
                   const std::string& host,
                   const std::string& name,
                   const std::string& value) {
        validateUtf8Param("header.name", name);
        validateUtf8Param("header.value", value);
        DomainPtr domain = existingDomain(client, host);
        if (!domain) return;
        std::lock_guard lock(domain->mutex);
        for (auto& header : domain->defaultHeaders) {
            if (header.first == name) {
                header.second = value;
                return;
            }
        }
        domain->defaultHeaders.emplace_back(name, value);
    }

    void WorkerLoop(DomainPtr domain) {
        std::unique_lock lock(domain->mutex);
        for (;;) {
            domain->wake.wait(lock, [&] { return domain->stopping || !domain->queue.empty(); });
            if (domain->stopping) return;
            TaskPtr task = domain->queue.top();
            domain->queue.pop();
            // Under the lock with the pop, so that no count sees the task in neither place.
            ++domain->busy;
            lock.unlock();

            runTask(*domain, *task);
            lock.lock();
            domain->tasksById.erase(task->id);
            --domain->busy;
        }
    }

    // Nothing thrown by a transfer or a callback may leave the worker: at a thread's top it
    // would end the program.
    void runTask(DomainQ& domain, Task& task) {
        RESTTaskResult result;
        result.taskId = task.id;
        try {
            RESTHeaderList defaults;
            {
                std::lock_guard lock(domain.mutex);
                defaults = domain.defaultHeaders;
            }
            rest::TransferRequest request{rest::joinUrl(domain.host, task.path),
                                          task.method,
                                          task.body,
                                          rest::mergeHeaders(defaults, task.headers),
                                          limits_.connectTimeout,
                                          limits_.totalTimeout,
                                          task.maxAnswerBytes};
            result.status = rest::performTransfer(request, CaBundle::Current(), result.body, result.error);
        } catch (const std::exception& e) {
            result = RESTTaskResult{task.id, -1, std::string(), std::string("request failed: ") + e.what()};
        } catch (...) {
            result = RESTTaskResult{task.id, -1, std::string(), "request failed"};
        }

        std::vector<RESTCompletion> callbacks;
        {
            std::lock_guard lock(domain.mutex);
            domain.idsByKey.erase(task.key);
            callbacks.swap(task.callbacks);
        }
        for (const auto& callback : callbacks) {
            try {
                if (callback) callback(result);
            } catch (const std::exception& e) {
                ULOG(L"RESTTaskManager: a completion of task %llu failed: %hs",
                     static_cast<unsigned long long>(task.id), e.what());
            } catch (...) {
                ULOG(L"RESTTaskManager: a completion of task %llu failed", static_cast<unsigned long long>(task.id));
            }
        }
    }

    void stopWorkers() {
        std::vector<DomainPtr> domains;
        {
            std::lock_guard lock(mutex_);
            for (auto& entry : hosts_)
                domains.push_back(entry.second);
        }
        for (auto& domain : domains) {
            std::vector<std::thread> workers;
            {
                std::lock_guard lock(domain->mutex);
                domain->stopping = true;
                workers.swap(domain->workers);
            }
            domain->wake.notify_all();
            for (auto& worker : workers)
                worker.join();
        }
    }

private:
    static std::string domainKey(const std::string& client, const std::string& host) {
        return std::to_string(client.size()) + ":" + client + host;
    }

    const Limits limits_;
    std::mutex mutex_;
    // By client and host text (domainKey).
    std::unordered_map<std::string, DomainPtr> hosts_;
    std::atomic<uint64_t> nextId_{1};
};

RESTTaskManager& RESTTaskManager::Instance() {
    // Never destroyed: its workers wait for work until the process ends.
    static RESTTaskManager* const instance = new RESTTaskManager(Limits{});
    return *instance;
}

RESTTaskManager::RESTTaskManager(Limits limits) : impl_(std::make_unique<Impl>(limits)) {}

RESTTaskManager::~RESTTaskManager() {
    impl_->stopWorkers();
}

RESTTaskManager::HostHandle RESTTaskManager::ForHost(const std::string& host, const std::string& client) {
    impl_->ensureWorkers(impl_->domainFor(client, host));
    return HostHandle(this, host, client);
}

void RESTTaskManager::SetCAFromResource(int32_t resourceId) {
    // The bundle in use stays until its replacement is ready, so that a transfer
    // starting meanwhile is not refused for want of one.
    std::optional<std::vector<char>> pem = readBundleResource(resourceId);
    if (!pem) {
        CaBundle::Clear();
        return;
    }
    const size_t size = pem->size();
    if (!CaBundle::Set(std::move(*pem))) {
        ULOG(L"SetCAFromResource: resource id %d holds no PEM certificate", resourceId);
        return;
    }
    ULOG(L"SetCAFromResource: loaded CA PEM from resource id %d (size=%u)", resourceId, static_cast<unsigned>(size));
}

uint64_t RESTTaskManager::HostHandle::Post(const std::string& path,
                                           const std::string& body,
                                           const RESTHeaderList& headers,
                                           int32_t priority,
                                           RESTCompletion callback,
                                           size_t maxAnswerBytes) {
    if (!manager_) return 0;
    return manager_->impl_->queueTask(client_, host_, "POST", path, body, headers, priority, std::move(callback),
                                      maxAnswerBytes);
}

uint64_t RESTTaskManager::HostHandle::Get(const std::string& path,
                                          const RESTHeaderList& headers,
                                          int32_t priority,
                                          RESTCompletion callback,
                                          size_t maxAnswerBytes) {
    if (!manager_) return 0;
    return manager_->impl_->queueTask(client_, host_, "GET", path, std::string(), headers, priority,
                                      std::move(callback), maxAnswerBytes);
}

void RESTTaskManager::HostHandle::SetHeader(const std::string& name, const std::string& value) {
    if (manager_) manager_->impl_->setHeader(client_, host_, name, value);
}

}  // namespace utility
