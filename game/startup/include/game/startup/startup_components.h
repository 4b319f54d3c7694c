#pragma once

/// Registers the launch scene's components (Launcher, PreLoading, DontDestroyMe) for content files.
void RegisterStartupComponents();
