// Placeholder until the rendering subsystem lands.
