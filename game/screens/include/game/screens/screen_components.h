#pragma once

/// Registers the screens' components (MyButton) for content files.
void RegisterScreenComponents();
