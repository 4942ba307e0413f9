// Placeholder until the Linux wallpaper setter lands.
