<#
  Gives the desktop back to Windows' own slideshow when Fondalia's engine is removed.

  Fondalia runs it as:
    powershell.exe -NoProfile -NonInteractive -ExecutionPolicy Bypass -File aplicar_presentacion.ps1 -Minutos <n>

  The slideshow shows the pictures of Windows' own theme folder (%WINDIR%\Web\Wallpaper\Windows,
  else the first theme folder under %WINDIR%\Web\Wallpaper that holds pictures), shuffled, one
  every <n> minutes, on every monitor. It is set through the shell's desktop-wallpaper object
  (IDesktopWallpaper), the interface the Settings app uses; its SetSlideshow takes one folder (or
  files of one folder), so exactly one folder is passed.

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

        // The pictures of one folder, shuffled, one every `minutes` minutes.
        public static void Poner(string folder, int minutes) {
            IntPtr[] pidls = new IntPtr[1];
            IntPtr items = IntPtr.Zero;
            try {
                uint nada;
                SHParseDisplayName(folder, IntPtr.Zero, out pidls[0], 0, out nada);
                SHCreateShellItemArrayFromIDLists(1u, pidls, out items);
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
    # A theme folder that holds pictures directly: Windows' own first, else the first other one.
    $conImagenes = {
        param($carpeta)
        @(Get-ChildItem -LiteralPath $carpeta -File -ErrorAction SilentlyContinue |
          Where-Object { $_.Extension -match '^\.(jpe?g|png|bmp)$' }).Count -gt 0
    }
    $carpeta = $null
    $propia = Join-Path $raiz 'Windows'
    if ((Test-Path -LiteralPath $propia -PathType Container) -and (& $conImagenes $propia)) {
        $carpeta = $propia
    } elseif (Test-Path -LiteralPath $raiz -PathType Container) {
        $carpeta = Get-ChildItem -LiteralPath $raiz -Directory | Sort-Object Name |
            Where-Object { & $conImagenes $_.FullName } |
            Select-Object -First 1 -ExpandProperty FullName
    }
    if (-not $carpeta) {
        Write-Output "No hay imagenes de Windows en $raiz; el fondo actual se queda."
        exit 1
    }

    if (-not ('FondaliaPresentacion.Presentacion' -as [type])) {
        Add-Type -TypeDefinition $definicion -Language CSharp
    }
    [FondaliaPresentacion.Presentacion]::Poner([string]$carpeta, $Minutos)
    Write-Output ("Presentacion de Windows activada: {0}, cada {1} minuto(s)." -f $carpeta, $Minutos)
    exit 0
}
catch {
    Write-Output ("No pude activar la presentacion de Windows: {0}" -f $_.Exception.Message)
    exit 1
}
