#pragma once
// Everything of the event system in one include.
#include "framework/events/event_manager.h"
#include "framework/events/event_message.h"
#include "framework/events/event_router.h"
#include "framework/events/event_router_collections.h"
