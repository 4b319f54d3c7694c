#pragma once

/// Registers the runtime's scene components (the scheduler) for content files.
void RegisterRuntimeComponents();
