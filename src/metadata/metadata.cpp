// Placeholder until the metadata subsystem lands.
