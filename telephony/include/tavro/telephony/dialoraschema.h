#pragma once

namespace tavro {

// Adds the call-centre module's part of the company database to the schema registry: the seat
// users (Sys_DialoraUser), their document kind and grid captions, and a demo seat. Call it
// before Schema::install; calling it again does nothing.
void registerDialoraSchema();

} // namespace tavro
