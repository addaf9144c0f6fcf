#pragma once

#include "services/routines/ClaudeCredentialProviding.h"
#include "services/routines/ClaudeRoutineAPI.h"
#include "services/routines/HttpTransport.h"

#include <QByteArray>
#include <QList>

#include <deque>
#include <functional>

namespace velmora::test {

/** A login source that returns what the test put in it and counts its calls. */
class FixedCredentials final : public ClaudeCredentialProviding
{
public:
    explicit FixedCredentials(std::variant<ClaudeOAuthCredentials, ClaudeCredentialError> value)
        : m_value(std::move(value))
    {
    }

    std::variant<ClaudeOAuthCredentials, ClaudeCredentialError> load() const override
    {
        ++m_calls;
        return m_value;
    }
    void set(std::variant<ClaudeOAuthCredentials, ClaudeCredentialError> value) { m_value = std::move(value); }
    int calls() const { return m_calls; }

private:
    std::variant<ClaudeOAuthCredentials, ClaudeCredentialError> m_value;
    mutable int m_calls = 0;
};

/** Answers requests from a script, in order, and keeps every request it was sent. */
class ScriptedTransport final : public HttpTransport
{
public:
    void answer(int status, QByteArray body) { m_script.push_back(HttpResponse{HttpResponse::Kind::Http, status, std::move(body), false, {}}); }
    void answer(HttpResponse response) { m_script.push_back(std::move(response)); }

    HttpResponse send(const HttpRequest& request) override
    {
        m_requests.append(request);
        if (m_script.empty()) {
            return HttpResponse{HttpResponse::Kind::TransportFailure, 0, {}, false, QStringLiteral("script ended")};
        }
        HttpResponse next = std::move(m_script.front());
        m_script.pop_front();
        return next;
    }

    const QList<HttpRequest>& requests() const { return m_requests; }

private:
    std::deque<HttpResponse> m_script;
    QList<HttpRequest> m_requests;
};

/** For owners of a routine store that must never ask for events: counts the requests and answers none. */
class UnusedRoutineAPI final : public ClaudeRoutineAPI
{
public:
    QFuture<ClaudeRoutineResult<QList<ClaudeRoutineEvent>>> getRunEvents(const ClaudeSessionID&) override
    {
        ++requests;
        return {};
    }
    int requests = 0;
};

} // namespace velmora::test
