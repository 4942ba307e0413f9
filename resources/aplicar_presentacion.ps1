<#
  Gives the desktop back to Windows' own slideshow when Fondalia's engine is removed.

  Fondalia runs it as:
    powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -File aplicar_presentacion.ps1 -Minutos <n>

  The slideshow shows the pictures that ship with Windows (%WINDIR%\Web\Wallpaper, every theme
  folder in it), shuffled, one every <n> minutes, on every monitor. It is set through the shell's
  desktop-wallpaper object (IDesktopWallpaper), the interface the Settings app uses.

  Output: one line saying what was done. Exit code 0 when the slideshow is on, 1 otherwise.
#>
[CmdletBinding()]
param(
    [ValidateRange(1, 1440)]
    [int]$Minutos = 30
)

$ErrorActionPreference = 'Stop'
Set-StrictMode -Version 2.0

# The COM declarations, compiled once per PowerShell process. Only the slideshow members are
# called, but every member up to them is declared in vtable order.
$definicion = @'
using System;
using System.Runtime.InteropServices;

namespace FondaliaPresentacion {
    [StructLayout(LayoutKind.Sequential)]
    public struct Rect { public int Left, Top, Right, Bottom; }

    [ComImport, Guid("B92B56A9-8B55-4E14-9A89-0199BBB6F93B"),
     InterfaceType(ComInterfaceType.InterfaceIsIUnknown)]
    public interface IDesktopWallpaper {
        void SetWallpaper([MarshalAs(UnmanagedType.LPWStr)] string monitorID,
                          [MarshalAs(UnmanagedType.LPWStr)] string wallpaper);
        [return: MarshalAs(UnmanagedType.LPWStr)]
        string GetWallpaper([MarshalAs(UnmanagedType.LPWStr)] string monitorID);
        [return: MarshalAs(UnmanagedType.LPWStr)]
        string GetMonitorDevicePathAt(uint monitorIndex);
        uint GetMonitorDevicePathCount();
        Rect GetMonitorRECT([MarshalAs(UnmanagedType.LPWStr)] string monitorID);
        void SetBackgroundColor(uint color);
        uint GetBackgroundColor();
        void SetPosition(int position);
        int GetPosition();
        void SetSlideshow(IntPtr items);
        IntPtr GetSlideshow();
        void SetSlideshowOptions(int options, uint slideshowTick);
        void GetSlideshowOptions(out int options, out uint slideshowTick);
        void AdvanceSlideshow([MarshalAs(UnmanagedType.LPWStr)] string monitorID, int direction);
        int GetStatus();
        void Enable([MarshalAs(UnmanagedType.Bool)] bool enable);
    }

    [ComImport, Guid("C2CF3110-460E-4fc1-B9D0-8A1C0C9CC4BD")]
    public class DesktopWallpaperClass { }

    public static class Presentacion {
        [DllImport("shell32.dll", CharSet = CharSet.Unicode, PreserveSig = false)]
        static extern void SHParseDisplayName(string name, IntPtr bindingContext, out IntPtr pidl,
                                              uint sfgaoIn, out uint sfgaoOut);

        [DllImport("shell32.dll", PreserveSig = false)]
        static extern void SHCreateShellItemArrayFromIDLists(uint count, IntPtr[] pidls,
                                                             out IntPtr items);

        [DllImport("ole32.dll")]
        static extern void CoTaskMemFree(IntPtr p);

        const int DSO_SHUFFLEIMAGES = 1;

        // Folders of pictures, shuffled, one every `minutes` minutes.
        public static void Poner(string[] folders, int minutes) {
            IntPtr[] pidls = new IntPtr[folders.Length];
            IntPtr items = IntPtr.Zero;
            try {
                for (int i = 0; i < folders.Length; i++) {
                    uint nada;
                    SHParseDisplayName(folders[i], IntPtr.Zero, out pidls[i], 0, out nada);
                }
                SHCreateShellItemArrayFromIDLists((uint)pidls.Length, pidls, out items);
                IDesktopWallpaper escritorio = (IDesktopWallpaper)new DesktopWallpaperClass();
                try {
                    escritorio.SetSlideshow(items);
                    escritorio.SetSlideshowOptions(DSO_SHUFFLEIMAGES, (uint)minutes * 60000u);
                    escritorio.Enable(true);
                } finally {
                    Marshal.ReleaseComObject(escritorio);
                }
            } finally {
                if (items != IntPtr.Zero) Marshal.Release(items);
                foreach (IntPtr p in pidls) if (p != IntPtr.Zero) CoTaskMemFree(p);
            }
        }
    }
}
'@

try {
    $raiz = Join-Path $env:WINDIR 'Web\Wallpaper'
    $carpetas = @()
    if (Test-Path -LiteralPath $raiz -PathType Container) {
        # Every theme folder that holds pictures directly.
        $carpetas = @(Get-ChildItem -LiteralPath $raiz -Directory |
            Where-Object {
                @(Get-ChildItem -LiteralPath $_.FullName -File -ErrorAction SilentlyContinue |
                  Where-Object { $_.Extension -match '^\.(jpe?g|png)$' }).Count -gt 0
            } |
            ForEach-Object { $_.FullName })
    }
    if ($carpetas.Count -eq 0) {
        Write-Output "No hay imagenes de Windows en $raiz; el fondo actual se queda."
        exit 1
    }

    if (-not ('FondaliaPresentacion.Presentacion' -as [type])) {
        Add-Type -TypeDefinition $definicion -Language CSharp
    }
    [FondaliaPresentacion.Presentacion]::Poner([string[]]$carpetas, $Minutos)
    Write-Output ("Presentacion de Windows activada: {0} carpeta(s), cada {1} minuto(s)." -f $carpetas.Count, $Minutos)
    exit 0
}
catch {
    Write-Output ("No pude activar la presentacion de Windows: {0}" -f $_.Exception.Message)
    exit 1
}
