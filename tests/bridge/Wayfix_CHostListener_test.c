/* A C host's localization listener as the host header describes it, built
 * as C: a struct whose first member points to a table of operations. The
 * listener also tries to finalize the engine from inside its callback. */

#include <stdio.h>

#include "bridge/wayfix_framework.h"

struct listener;

struct listener_operations {
    void (*on_localization_updated)(struct listener* self, const void* event);
};

struct listener {
    const struct listener_operations* operations;
    int calls;
    int finalize_result;
};

static void on_localization_updated(struct listener* self, const void* event)
{
    (void)event;
    ++self->calls;
    self->finalize_result = wayfix_framework_finalize();
}

static const struct listener_operations operations = {on_localization_updated};

static int failed(const char* what)
{
    printf("FAILED: %s\n", what);
    return 1;
}

int main(void)
{
    struct listener listener = {&operations, 0, -1};
    if (wayfix_framework_initialize() != 0) {
        return failed("initialize");
    }
    if (wayfix_framework_push_localization_updated_listener((wayfix_localization_listener*)&listener) != 0) {
        return failed("push");
    }
    /* A position from the host is a new fix: the next update publishes it. */
    wayfix_framework_match_location_point(116.3, 39.9, 0.0, 90.0, 1.0);
    if (wayfix_framework_update() != 0) {
        return failed("update");
    }
    if (listener.calls != 1) {
        return failed("one publication reaches the listener");
    }
    if (listener.finalize_result != 1) {
        return failed("finalize from inside the listener is refused");
    }
    if (wayfix_framework_location_state() == 3) {
        return failed("the engine outlives the refused finalize");
    }
    if (wayfix_framework_finalize() != 0) {
        return failed("finalize");
    }
    puts("C host listener: all checks passed");
    return 0;
}
