#pragma once
// The Lua binding layer: environments, values held from C++, class bindings, the registry.
#include "engine/lua/lua_class.h"
#include "engine/lua/lua_env.h"
#include "engine/lua/lua_error.h"
#include "engine/lua/lua_file_utils.h"
#include "engine/lua/lua_ref.h"
#include "engine/lua/lua_registry.h"
#include "engine/lua/lua_type.h"
