/*
 * Records in the routine's promise what it is waiting for; the promise's engine must be set before
 * a seconds or frame wait, as both read the time through it.
 */
#include "engine/core/routine.h"

#include "engine/core/engine.h"

namespace engine {

void WaitSeconds::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Seconds;
    p.until = p.engine->time().time + static_cast<double>(seconds);
}

void WaitFrame::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Frame;
    p.frame = p.engine->time().frameCount;
}

// A null load counts as finished, so co_await reaches await_suspend only with a load to
// dereference.
bool WaitLoad::await_ready() const noexcept {
    return !load || load->isDone();
}

void WaitLoad::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = Routine::promise_type::Wait::Load;
    p.load = load->shared_from_this();
}

} // namespace engine
