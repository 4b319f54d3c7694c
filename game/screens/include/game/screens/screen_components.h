#pragma once

/// Registers the screens' components for content files: MyButton, and Camera when nobody has.
void RegisterScreenComponents();
